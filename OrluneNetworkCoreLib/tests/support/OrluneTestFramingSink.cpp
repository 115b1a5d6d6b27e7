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
    m_recorder.Set(m_bStartReceive, start);
}

void COrluneTestFramingSink::SetTakesViews(bool views) {
    m_recorder.Set(m_bTakesViews, views);
}

std::size_t COrluneTestFramingSink::CountViews() const {
    std::size_t views = 0;
    m_recorder.Locked([&] { views = m_nViews; });
    return views;
}

bool COrluneTestFramingSink::TakesViews() const {
    return m_recorder.Get(m_bTakesViews);
}

std::uint32_t COrluneTestFramingSink::OnReceiveCompletionView(std::span<const std::uint8_t> bytesSoFar) {
    m_recorder.Locked([&] { ++m_nViews; });
    return IOrluneSocketEvents::OnReceiveCompletionView(bytesSoFar);
}

bool COrluneTestFramingSink::OnDataReceivedView(std::span<const std::uint8_t> message,
                                                const std::shared_ptr<COrluneBaseSocket>& socket) {
    m_recorder.Locked([&] { ++m_nViews; });
    return IOrluneSocketEvents::OnDataReceivedView(message, socket);
}

void COrluneTestFramingSink::SetAnswer(Answer answer) {
    m_recorder.Set(m_answer, std::move(answer));
}

void COrluneTestFramingSink::SetOnData(DataAction action) {
    m_recorder.Set(m_onData, std::move(action));
}

void COrluneTestFramingSink::SetOnError(ErrorAction action) {
    m_recorder.Set(m_onError, std::move(action));
}

void COrluneTestFramingSink::OnConnect(bool& startReceive) {
    startReceive = m_recorder.Get(m_bStartReceive);
    Record({Kind::eConnect, 0, {}, orlune::eSuccess, {}});
}

std::uint32_t COrluneTestFramingSink::OnReceiveCompletion(std::uint32_t bytesSoFar,
                                                          const std::vector<std::uint8_t>& buffer) {
    const Answer answer = m_recorder.Get(m_answer);
    Record({Kind::eCompletion, bytesSoFar, {}, orlune::eSuccess, {}});
    return answer ? answer(bytesSoFar, buffer) : FramingRule(bytesSoFar, buffer);
}

bool COrluneTestFramingSink::OnDataReceived(std::uint32_t bytes, const std::vector<std::uint8_t>& buffer,
                                            const std::shared_ptr<COrluneBaseSocket>& socket) {
    std::vector<std::uint8_t> message(buffer.begin(), buffer.begin() + bytes);
    m_recorder.Run(m_onData, socket);
    m_recorder.Locked([&] { m_vecMessages.push_back(std::move(message)); });
    Record({Kind::eData, bytes, {}, orlune::eSuccess, {}});
    return true;
}

bool COrluneTestFramingSink::OnDataSent(std::uint32_t bytes, const std::shared_ptr<COrluneBaseStorage>& storage) {
    m_recorder.Locked([&] { m_vecSentStorages.push_back(storage); });
    Record({Kind::eSent, bytes, {}, orlune::eSuccess, {}});
    return true;
}

bool COrluneTestFramingSink::OnNetworkError(orlune::NetworkErrorCategory category, orlune::ErrorCode code,
                                            const std::string& text) {
    Event event{Kind::eError, 0, category, code, text};
    m_recorder.Run(m_onError, event);
    Record(std::move(event));
    return true;
}

void COrluneTestFramingSink::Record(Event event) {
    m_recorder.Record([&] { m_vecEvents.push_back(std::move(event)); });
}

bool COrluneTestFramingSink::WaitFor(const std::function<bool(const COrluneTestFramingSink&)>& predicate,
                                     std::chrono::milliseconds timeout) {
    return m_recorder.WaitFor([&] { return predicate(*this); }, timeout);
}

std::vector<COrluneTestFramingSink::Event> COrluneTestFramingSink::Events() const {
    return m_recorder.Locked([&] { return m_vecEvents; });
}

std::vector<COrluneTestFramingSink::Event> COrluneTestFramingSink::Errors() const {
    return m_recorder.Locked([&] {
        std::vector<Event> errors;
        std::copy_if(m_vecEvents.begin(), m_vecEvents.end(), std::back_inserter(errors),
                     [](const Event& e) { return e.m_eKind == Kind::eError; });
        return errors;
    });
}

std::vector<std::vector<std::uint8_t>> COrluneTestFramingSink::Messages() const {
    return m_recorder.Locked([&] { return m_vecMessages; });
}

std::size_t COrluneTestFramingSink::Count(Kind kind) const {
    return m_recorder.Locked([&] { return CountLocked(kind); });
}

std::size_t COrluneTestFramingSink::CountErrors(orlune::NetworkErrorCategory category) const {
    return m_recorder.Locked([&] { return CountErrorsLocked(category); });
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
