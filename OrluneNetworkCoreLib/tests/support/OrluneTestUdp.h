#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include <arpa/inet.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>

#include "OrluneAsioLayer.h"

// A UDP port that was free a moment ago (bound to 0 and released).
inline std::uint16_t OrluneFreeUdpPort() {
    boost::asio::io_context io;
    boost::asio::ip::udp::socket probe(io, {boost::asio::ip::address_v4::any(), 0});
    return probe.local_endpoint().port();
}

inline std::uint32_t OrluneLoopbackIp() {
    return htonl(INADDR_LOOPBACK);
}

// Occupies every I/O worker until Release(), so that work posted meanwhile
// (a socket's close) is held back deterministically.
class COrluneTestWorkerBlocker {
public:
    COrluneTestWorkerBlocker() {
        for (unsigned i = 0; i < COrluneAsioLayer::kWorkerThreadCount; ++i) {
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
        m_changed.wait(lock, [this] { return m_nBlocked == COrluneAsioLayer::kWorkerThreadCount; });
    }
    ~COrluneTestWorkerBlocker() { Release(); }

    void Release() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_bReleased = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_nBlocked == 0; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    unsigned m_nBlocked = 0;
    bool m_bReleased = false;
};
