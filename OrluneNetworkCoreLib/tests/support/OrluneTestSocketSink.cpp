#include "OrluneTestSocketSink.h"

void COrluneTestSocketSink::OnConnect(bool& /*startReceive*/) {
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_nConnects;
    Notify();
}

std::uint32_t COrluneTestSocketSink::OnReceiveCompletion(std::uint32_t, const std::vector<std::uint8_t>&) { return 0; }

bool COrluneTestSocketSink::OnDataReceived(std::uint32_t bytes, const std::vector<std::uint8_t>& buffer,
                                           const std::shared_ptr<COrluneBaseSocket>& socket) {
    Datagram datagram;
    datagram.m_vecBytes.assign(buffer.begin(), buffer.begin() + bytes);
    // The sender is asked for inside the event, as the discovery engines do.
    datagram.m_nSender = socket ? socket->GetIPAddress(true) : 0;
    std::lock_guard<std::mutex> lock(m_lock);
    m_vecDatagrams.push_back(std::move(datagram));
    Notify();
    return true;
}

bool COrluneTestSocketSink::OnDataSent(std::uint32_t bytes, const std::shared_ptr<COrluneBaseStorage>& storage) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_vecSentBytes.push_back(bytes);
    m_vecSentStorages.push_back(storage);
    Notify();
    return true;
}

void COrluneTestSocketSink::OnTimer() {
    std::function<void()> action;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        action = m_onTimer;
    }
    if (action) {
        action();
    }
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_nTimers;
    m_vecTimerTimes.push_back(std::chrono::steady_clock::now());
    Notify();
}

bool COrluneTestSocketSink::OnNetworkError(orlune::NetworkErrorCategory category, orlune::ErrorCode code,
                                           const std::string& text) {
    const Error error{category, code, text};
    std::function<void(const Error&)> action;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        action = m_onError;
    }
    if (action) {
        action(error);
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_vecErrors.push_back(error);
    Notify();
    return m_bErrorResult;
}

void COrluneTestSocketSink::SetErrorResult(bool handled) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bErrorResult = handled;
}

void COrluneTestSocketSink::SetOnTimer(std::function<void()> action) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_onTimer = std::move(action);
}

void COrluneTestSocketSink::SetOnError(std::function<void(const Error&)> action) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_onError = std::move(action);
}

bool COrluneTestSocketSink::WaitFor(const std::function<bool(const COrluneTestSocketSink&)>& predicate,
                                    std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, timeout, [&] { return predicate(*this); });
}

std::size_t COrluneTestSocketSink::TimerCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nTimers;
}

std::size_t COrluneTestSocketSink::DatagramCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_vecDatagrams.size();
}

std::size_t COrluneTestSocketSink::ErrorCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_vecErrors.size();
}

std::size_t COrluneTestSocketSink::SentCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_vecSentBytes.size();
}

void COrluneTestSocketSink::Notify() { m_changed.notify_all(); }
