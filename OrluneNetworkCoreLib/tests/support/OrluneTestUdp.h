#pragma once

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
    explicit COrluneTestWorkerBlocker(unsigned count = COrluneAsioLayer::kWorkerThreadCount) : m_nCount(count) {
        for (unsigned i = 0; i < m_nCount; ++i) {
            boost::asio::post(COrluneAsioLayer::GetInstance().GetIOService(), [this] {
                std::unique_lock<std::mutex> lock(m_lock);
                ++m_nBlocked;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return m_bReleased; });
                --m_nBlocked;
                m_changed.notify_all();
            });
        }
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_nBlocked == m_nCount; });
    }
    ~COrluneTestWorkerBlocker() { Release(); }

    void Release() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_bReleased = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_nBlocked == 0; });
    }

private:
    const unsigned m_nCount;
    std::mutex m_lock;
    std::condition_variable m_changed;
    unsigned m_nBlocked = 0;
    bool m_bReleased = false;
};
