#include "OrluneTestMCSEvents.h"

void COrluneTestMCSEvents::OnConnectedEvent(const std::shared_ptr<COrluneMCSConnection>& connection) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_vecConnected.push_back(connection);
    m_changed.notify_all();
}

void COrluneTestMCSEvents::OnReceivedEvent(const std::shared_ptr<COrluneMCSConnection>& connection,
                                           const std::shared_ptr<COrluneMessageBase>& message) {
    const Received received{connection, message};
    std::function<void(const Received&)> action;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        action = m_onReceived;
    }
    if (action) {
        action(received);
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_vecReceived.push_back(received);
    m_changed.notify_all();
}

void COrluneTestMCSEvents::OnSentEvent(const std::shared_ptr<COrluneMCSConnection>& connection,
                                       orlune::MessageType type) {
    const Sent sent{connection, type};
    std::function<void(const Sent&)> action;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        action = m_onSent;
    }
    if (action) {
        action(sent);
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_vecSent.push_back(sent);
    m_changed.notify_all();
}

void COrluneTestMCSEvents::OnErrorEvent(const std::shared_ptr<COrluneMessageBase>& event) {
    const auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(event);
    std::function<void(const std::shared_ptr<COrluneEventNetworkError>&)> action;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        action = m_onError;
    }
    if (action) {
        action(error);
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_vecErrors.push_back(error);
    m_changed.notify_all();
}

void COrluneTestMCSEvents::SetOnReceived(std::function<void(const Received&)> action) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_onReceived = std::move(action);
}

void COrluneTestMCSEvents::SetOnSent(std::function<void(const Sent&)> action) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_onSent = std::move(action);
}

void COrluneTestMCSEvents::SetOnError(std::function<void(const std::shared_ptr<COrluneEventNetworkError>&)> action) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_onError = std::move(action);
}

bool COrluneTestMCSEvents::WaitFor(const std::function<bool(const COrluneTestMCSEvents&)>& predicate,
                                   std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, timeout, [&] { return predicate(*this); });
}

std::size_t COrluneTestMCSEvents::ReceivedCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_vecReceived.size();
}

std::size_t COrluneTestMCSEvents::ErrorCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_vecErrors.size();
}

std::vector<COrluneTestMCSEvents::Received> COrluneTestMCSEvents::ReceivedSnapshot() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_vecReceived;
}

std::vector<std::shared_ptr<COrluneEventNetworkError>> COrluneTestMCSEvents::ErrorsSnapshot() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_vecErrors;
}
