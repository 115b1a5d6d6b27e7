#include "OrluneTestMCSEvents.h"

void COrluneTestMCSEvents::OnConnectedEvent(const std::shared_ptr<COrluneMCSConnection>& connection) {
    m_recorder.Record([&] { m_vecConnected.push_back(connection); });
}

void COrluneTestMCSEvents::OnReceivedEvent(const std::shared_ptr<COrluneMCSConnection>& connection,
                                           const std::shared_ptr<COrluneMessageBase>& message) {
    const Received received{connection, message};
    m_recorder.Run(m_onReceived, received);
    m_recorder.Record([&] { m_vecReceived.push_back(received); });
}

void COrluneTestMCSEvents::OnSentEvent(const std::shared_ptr<COrluneMCSConnection>& connection,
                                       orlune::MessageType type) {
    const Sent sent{connection, type};
    m_recorder.Run(m_onSent, sent);
    m_recorder.Record([&] { m_vecSent.push_back(sent); });
}

void COrluneTestMCSEvents::OnErrorEvent(const std::shared_ptr<COrluneMessageBase>& event) {
    const auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(event);
    m_recorder.Run(m_onError, error);
    m_recorder.Record([&] { m_vecErrors.push_back(error); });
}

void COrluneTestMCSEvents::SetOnReceived(std::function<void(const Received&)> action) {
    m_recorder.Set(m_onReceived, std::move(action));
}

void COrluneTestMCSEvents::SetOnSent(std::function<void(const Sent&)> action) {
    m_recorder.Set(m_onSent, std::move(action));
}

void COrluneTestMCSEvents::SetOnError(std::function<void(const std::shared_ptr<COrluneEventNetworkError>&)> action) {
    m_recorder.Set(m_onError, std::move(action));
}

bool COrluneTestMCSEvents::WaitFor(const std::function<bool(const COrluneTestMCSEvents&)>& predicate,
                                   std::chrono::milliseconds timeout) {
    return m_recorder.WaitFor([&] { return predicate(*this); }, timeout);
}

std::size_t COrluneTestMCSEvents::ReceivedCount() const {
    return m_recorder.Locked([&] { return m_vecReceived.size(); });
}

std::size_t COrluneTestMCSEvents::ErrorCount() const {
    return m_recorder.Locked([&] { return m_vecErrors.size(); });
}

std::vector<COrluneTestMCSEvents::Received> COrluneTestMCSEvents::ReceivedSnapshot() const {
    return m_recorder.Locked([&] { return m_vecReceived; });
}

std::vector<std::shared_ptr<COrluneEventNetworkError>> COrluneTestMCSEvents::ErrorsSnapshot() const {
    return m_recorder.Locked([&] { return m_vecErrors; });
}
