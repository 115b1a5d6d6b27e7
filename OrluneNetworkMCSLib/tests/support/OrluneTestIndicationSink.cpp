#include "OrluneTestIndicationSink.h"

#include <algorithm>

bool COrluneTestIndicationSink::OnIndicationEvent(const MessagePtr& message) {
    std::function<void(const MessagePtr&)> action;
    bool result = true;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_vecIndications.push_back(message);
        m_changed.notify_all();
        action = m_onIndication;
        result = m_bResult;
    }
    if (action) {
        action(message);
    }
    return result;
}

void COrluneTestIndicationSink::SetOnIndication(std::function<void(const MessagePtr&)> action) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_onIndication = std::move(action);
}

void COrluneTestIndicationSink::SetResult(bool result) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bResult = result;
}

bool COrluneTestIndicationSink::WaitFor(const std::function<bool(const Indications&)>& predicate,
                                        std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, timeout, [&] { return predicate(m_vecIndications); });
}

bool COrluneTestIndicationSink::WaitForCount(orlune::MessageType type, std::size_t count,
                                             std::chrono::milliseconds timeout) {
    return WaitFor([&](const Indications& indications) { return CountOf(indications, type) >= count; }, timeout);
}

COrluneTestIndicationSink::Indications COrluneTestIndicationSink::Snapshot() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_vecIndications;
}

std::size_t COrluneTestIndicationSink::Count(orlune::MessageType type) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return CountOf(m_vecIndications, type);
}

std::vector<int> COrluneTestIndicationSink::Types(bool withNetworkErrors) const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<int> types;
    for (const auto& message : m_vecIndications) {
        const orlune::MessageType type = message ? message->GetMsgType() : orlune::eUnknownMessage;
        if (withNetworkErrors || type != orlune::eEventNetworkError) {
            types.push_back(static_cast<int>(type));
        }
    }
    return types;
}

std::size_t COrluneTestIndicationSink::CountOf(const Indications& indications, orlune::MessageType type) {
    return static_cast<std::size_t>(std::count_if(indications.begin(), indications.end(),
                                                  [type](const auto& m) { return m && m->GetMsgType() == type; }));
}
