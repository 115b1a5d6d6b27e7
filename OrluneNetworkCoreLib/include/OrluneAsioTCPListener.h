#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "OrluneBaseListener.h"
#include "OrluneDescriptorReserve.h"
#include "OrluneNetworkCoreLimits.h"

// Accepts TCP connections on 0.0.0.0:port on the I/O layer, one accept
// outstanding at a time. Every accepted socket gets the listener's time-out,
// is handed to the sink's OnAccept (which attaches the socket's own sink) and
// only then starts reading, so no byte arrives before its sink.
//
// An accept that fails for a passing reason (descriptors or memory
// exhausted, or an error of the one connection being accepted) is retried
// after kAcceptRetryDelay; any other failure ends accepting until Stop.
//
// While it accepts, the listener holds a reserve of descriptors. An accept
// that finds none left lets the reserve go at once, so that the rest of the
// process (its log, its other sockets, a sanitizer's memory probe, which
// needs a pipe) never runs out along with it; the retry takes the reserve
// again before it accepts, and waits on while it cannot. Connections beyond
// the limit wait in the backlog meanwhile and are accepted once descriptors
// free up.
class COrluneAsioTCPListener : public COrluneBaseListener, public std::enable_shared_from_this<COrluneAsioTCPListener> {
public:
    static constexpr std::chrono::milliseconds kAcceptRetryDelay = orlune::limits::kAcceptRetryDelay;

    COrluneAsioTCPListener();
    ~COrluneAsioTCPListener() override;

    bool Start(const std::shared_ptr<IOrluneAcceptorEvents>& sink, std::uint16_t port, std::uint32_t timeout) override;
    bool Stop() override;

private:
    // With the listener lock held.
    bool Listen();
    void ScheduleRetry();

    bool OnAccept(const std::shared_ptr<COrluneBaseSocket>& socket, const boost::system::error_code& error);
    void OnRetry(const boost::system::error_code& error);

    // Keeps the I/O layer running for as long as the listener lives.
    const std::shared_ptr<void> m_spLayerHold;
    std::mutex m_lock;
    std::shared_ptr<boost::asio::ip::tcp::acceptor> m_spAcceptor;
    std::shared_ptr<boost::asio::steady_timer> m_spRetryTimer;
    COrluneDescriptorReserve m_reserve;
    bool m_bStopped = false;
};
