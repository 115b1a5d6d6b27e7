#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OrluneBaseSocket.h"
#include "OrluneSocketEvents.h"
#include "OrluneTestRecorder.h"

// A socket sink that records every event and lets a test wait for them.
class COrluneTestSocketSink : public IOrluneSocketEvents {
public:
    struct Datagram {
        std::vector<std::uint8_t> m_vecBytes;
        std::uint32_t m_nSender = 0;
    };
    struct Error {
        orlune::NetworkErrorCategory m_eCategory;
        orlune::ErrorCode m_eCode;
        std::string m_strText;
    };

    void OnConnect(bool& startReceive) override;
    std::uint32_t OnReceiveCompletion(std::uint32_t bytesSoFar, const std::vector<std::uint8_t>& buffer) override;
    bool OnDataReceived(std::uint32_t bytes, const std::vector<std::uint8_t>& buffer,
                        const std::shared_ptr<COrluneBaseSocket>& socket) override;
    bool OnDataSent(std::uint32_t bytes, const std::shared_ptr<COrluneBaseStorage>& storage) override;
    void OnTimer() override;
    bool OnNetworkError(orlune::NetworkErrorCategory category, orlune::ErrorCode code,
                        const std::string& text) override;

    // What OnNetworkError answers.
    void SetErrorResult(bool handled);
    // Runs inside the named event, on the I/O thread, before it is recorded.
    void SetOnTimer(std::function<void()> action);
    void SetOnError(std::function<void(const Error&)> action);

    // Waits until predicate holds over the sink (under its lock).
    bool WaitFor(const std::function<bool(const COrluneTestSocketSink&)>& predicate,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Read with the sink's lock held (inside WaitFor) or after the I/O ended.
    std::size_t m_nConnects = 0;
    std::size_t m_nTimers = 0;
    std::vector<std::chrono::steady_clock::time_point> m_vecTimerTimes;
    std::vector<Datagram> m_vecDatagrams;
    std::vector<std::uint32_t> m_vecSentBytes;
    std::vector<std::shared_ptr<COrluneBaseStorage>> m_vecSentStorages;
    std::vector<Error> m_vecErrors;

    // Thread-safe copies.
    std::size_t TimerCount() const;
    std::size_t DatagramCount() const;
    std::size_t ErrorCount() const;
    std::size_t SentCount() const;

private:
    COrluneTestRecorder m_recorder;
    bool m_bErrorResult = true;
    std::function<void()> m_onTimer;
    std::function<void(const Error&)> m_onError;
};
