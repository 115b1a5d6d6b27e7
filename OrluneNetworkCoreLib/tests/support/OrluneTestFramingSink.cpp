#include "OrluneTestFramingSink.h"

#include <algorithm>
#include <iterator>

#include "OrluneMessageBase.h"
#include "OrluneMessageFactory.h"

std::uint32_t COrluneTestFramingSink::FramingRule(std::uint32_t bytesSoFar, const std::vector<std::uint8_t>& buffer) {
    const std::uint32_t header = COrluneMessageBase::GetSize();
    if (bytesSoFar < header) {
        return header - bytesSoFar;
    }
    return COrluneMessageFactory::GetMessageSize(buffer, bytesSoFar) - bytesSoFar;
}

void COrluneTestFramingSink::SetStartReceive(bool start) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bStartReceive = start;
}

void COrluneTestFramingSink::SetAnswer(Answer answer) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_answer = std::move(answer);
}

void COrluneTestFramingSink::SetOnData(DataAction action) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_onData = std::move(action);
}

void COrluneTestFramingSink::SetOnSent(SentAction action) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_onSent = std::move(action);
}

void COrluneTestFramingSink::SetOnError(ErrorAction action) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_onError = std::move(action);
}

void COrluneTestFramingSink::OnConnect(bool& startReceive) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        startReceive = m_bStartReceive;
    }
    Record({Kind::eConnect, 0, {}, orlune::eSuccess, {}});
}

std::uint32_t COrluneTestFramingSink::OnReceiveCompletion(std::uint32_t bytesSoFar,
                                                          const std::vector<std::uint8_t>& buffer) {
    Answer answer;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        answer = m_answer;
    }
    Record({Kind::eCompletion, bytesSoFar, {}, orlune::eSuccess, {}});
    return answer ? answer(bytesSoFar, buffer) : FramingRule(bytesSoFar, buffer);
}

bool COrluneTestFramingSink::OnDataReceived(std::uint32_t bytes, const std::vector<std::uint8_t>& buffer,
                                            const std::shared_ptr<COrluneBaseSocket>& socket) {
    std::vector<std::uint8_t> message(buffer.begin(), buffer.begin() + bytes);
    DataAction action;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        action = m_onData;
    }
    if (action) {
        action(socket);
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_vecMessages.push_back(std::move(message));
    }
    Record({Kind::eData, bytes, {}, orlune::eSuccess, {}});
    return true;
}

bool COrluneTestFramingSink::OnDataSent(std::uint32_t bytes, const std::shared_ptr<COrluneBaseStorage>& storage) {
    SentAction action;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        action = m_onSent;
    }
    if (action) {
        action(bytes);
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_vecSentStorages.push_back(storage);
    }
    Record({Kind::eSent, bytes, {}, orlune::eSuccess, {}});
    return true;
}

bool COrluneTestFramingSink::OnNetworkError(orlune::NetworkErrorCategory category, orlune::ErrorCode code,
                                            const std::string& text) {
    Event event{Kind::eError, 0, category, code, text};
    ErrorAction action;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        action = m_onError;
    }
    if (action) {
        action(event);
    }
    Record(std::move(event));
    return true;
}

void COrluneTestFramingSink::Record(Event event) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_vecEvents.push_back(std::move(event));
    m_changed.notify_all();
}

bool COrluneTestFramingSink::WaitFor(const std::function<bool(const COrluneTestFramingSink&)>& predicate,
                                     std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, timeout, [&] { return predicate(*this); });
}

std::vector<COrluneTestFramingSink::Event> COrluneTestFramingSink::Events() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_vecEvents;
}

std::vector<COrluneTestFramingSink::Event> COrluneTestFramingSink::Errors() const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<Event> errors;
    std::copy_if(m_vecEvents.begin(), m_vecEvents.end(), std::back_inserter(errors),
                 [](const Event& e) { return e.m_eKind == Kind::eError; });
    return errors;
}

std::vector<std::vector<std::uint8_t>> COrluneTestFramingSink::Messages() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_vecMessages;
}

std::size_t COrluneTestFramingSink::Count(Kind kind) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return CountLocked(kind);
}

std::size_t COrluneTestFramingSink::CountErrors(orlune::NetworkErrorCategory category) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return CountErrorsLocked(category);
}

std::size_t COrluneTestFramingSink::CountLocked(Kind kind) const {
    return static_cast<std::size_t>(
        std::count_if(m_vecEvents.begin(), m_vecEvents.end(), [&](const Event& e) { return e.m_eKind == kind; }));
}

std::size_t COrluneTestFramingSink::CountErrorsLocked(orlune::NetworkErrorCategory category) const {
    return static_cast<std::size_t>(std::count_if(m_vecEvents.begin(), m_vecEvents.end(), [&](const Event& e) {
        return e.m_eKind == Kind::eError && e.m_eCategory == category;
    }));
}
