#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include <arpa/inet.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>

#include "OrluneAsioLayer.h"
#include "OrluneTestPorts.h"

inline std::uint32_t OrluneLoopbackIp() {
    return htonl(INADDR_LOOPBACK);
}

// Occupies count I/O workers (by default every one) until Release(), so
// that work posted meanwhile (a socket's close) is held back
// deterministically, or runs on the workers left one after the other.
class COrluneTestWorkerBlocker {
public:
    // With bWaitBlocked false the constructor returns at once, so that what
    // was queued before the handlers runs first; WaitBlocked then tells when
    // they hold their workers.
    explicit COrluneTestWorkerBlocker(unsigned count = COrluneAsioLayer::kWorkerThreadCount, bool bWaitBlocked = true)
        : m_nCount(count) {
        for (unsigned i = 0; i < m_nCount; ++i) {
            boost::asio::post(COrluneAsioLayer::GetInstance().GetIOService(), [this] {
                std::unique_lock<std::mutex> lock(m_lock);
                ++m_nEntered;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return m_bReleased; });
                ++m_nLeft;
                m_changed.notify_all();
            });
        }
        if (bWaitBlocked) {
            std::unique_lock<std::mutex> lock(m_lock);
            m_changed.wait(lock, [this] { return m_nEntered == m_nCount; });
        }
    }
    ~COrluneTestWorkerBlocker() { Release(); }

    bool WaitBlocked(std::chrono::seconds watchdog = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, watchdog, [this] { return m_nEntered == m_nCount; });
    }

    // Lets the workers go and waits until every handler has run, so that
    // none is left to touch this blocker once it is gone.
    void Release() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_bReleased = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_nLeft == m_nCount; });
    }

private:
    const unsigned m_nCount;
    std::mutex m_lock;
    std::condition_variable m_changed;
    unsigned m_nEntered = 0;
    unsigned m_nLeft = 0;
    bool m_bReleased = false;
};
