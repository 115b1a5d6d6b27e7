#include "OrluneTestSocketSink.h"

void COrluneTestSocketSink::OnConnect(bool& /*startReceive*/) {
    m_recorder.Record([&] { ++m_nConnects; });
}

std::uint32_t COrluneTestSocketSink::OnReceiveCompletion(std::uint32_t, const std::vector<std::uint8_t>&) {
    return 0;
}

bool COrluneTestSocketSink::OnDataReceived(std::uint32_t bytes, const std::vector<std::uint8_t>& buffer,
                                           const std::shared_ptr<COrluneBaseSocket>& socket) {
    Datagram datagram;
    datagram.m_vecBytes.assign(buffer.begin(), buffer.begin() + bytes);
    // The sender is asked for inside the event, as the discovery engines do.
    datagram.m_nSender = socket ? socket->GetIPAddress(true) : 0;
    m_recorder.Record([&] { m_vecDatagrams.push_back(std::move(datagram)); });
    return true;
}

bool COrluneTestSocketSink::OnDataSent(std::uint32_t bytes, const std::shared_ptr<COrluneBaseStorage>& storage) {
    m_recorder.Record([&] {
        m_vecSentBytes.push_back(bytes);
        m_vecSentStorages.push_back(storage);
    });
    return true;
}

void COrluneTestSocketSink::OnTimer() {
    m_recorder.Run(m_onTimer);
    m_recorder.Record([&] {
        ++m_nTimers;
        m_vecTimerTimes.push_back(std::chrono::steady_clock::now());
    });
}

bool COrluneTestSocketSink::OnNetworkError(orlune::NetworkErrorCategory category, orlune::ErrorCode code,
                                           const std::string& text) {
    const Error error{category, code, text};
    m_recorder.Run(m_onError, error);
    bool handled = true;
    m_recorder.Record([&] {
        m_vecErrors.push_back(error);
        handled = m_bErrorResult;
    });
    return handled;
}

void COrluneTestSocketSink::SetErrorResult(bool handled) {
    m_recorder.Set(m_bErrorResult, handled);
}

void COrluneTestSocketSink::SetOnTimer(std::function<void()> action) {
    m_recorder.Set(m_onTimer, std::move(action));
}

void COrluneTestSocketSink::SetOnError(std::function<void(const Error&)> action) {
    m_recorder.Set(m_onError, std::move(action));
}

bool COrluneTestSocketSink::WaitFor(const std::function<bool(const COrluneTestSocketSink&)>& predicate,
                                    std::chrono::milliseconds timeout) {
    return m_recorder.WaitFor([&] { return predicate(*this); }, timeout);
}

std::size_t COrluneTestSocketSink::TimerCount() const {
    return m_recorder.Locked([&] { return m_nTimers; });
}

std::size_t COrluneTestSocketSink::DatagramCount() const {
    return m_recorder.Locked([&] { return m_vecDatagrams.size(); });
}

std::size_t COrluneTestSocketSink::ErrorCount() const {
    return m_recorder.Locked([&] { return m_vecErrors.size(); });
}

std::size_t COrluneTestSocketSink::SentCount() const {
    return m_recorder.Locked([&] { return m_vecSentBytes.size(); });
}
