#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "OrluneBaseSocket.h"
#include "OrluneNetworkCoreLimits.h"

class COrluneNetlinkRoute;

// An IPv4 datagram socket on the I/O layer: discovery broadcasts and
// unicasts, and the send-only Wake-on-LAN socket. Every datagram goes to the
// port given to Connect or Listen. A receiver reads at most 1024 bytes of a
// datagram. The periodic timer ticks every GetTimeout() seconds.
//
// A broadcast goes to the directed broadcast address of every interface that
// is up and can broadcast, not to 255.255.255.255: the kernel routes the
// limited broadcast by the routing table, so it fails where no default route
// exists and leaves on the default route's link, which need not be the
// classroom's.
//
// A listening socket is bound without SO_REUSEADDR: with it, any later socket
// with the same option could bind the same port and take every unicast sent
// to it.
//
// Sinks are never called while the socket's mutex is held, so a sink may
// call the socket back from any event.
class COrluneAsioUDPSocket : public COrluneBaseSocket, public std::enable_shared_from_this<COrluneAsioUDPSocket> {
public:
    static constexpr std::size_t kReceiveBufferSize = orlune::limits::kDatagramBytes;

    explicit COrluneAsioUDPSocket(boost::asio::io_context& ioService);
    ~COrluneAsioUDPSocket() override;

    // Send-only opening: remembers the port; the address is not used.
    bool Connect(std::uint32_t ip, std::uint16_t port) override;
    // Binds to 0.0.0.0:port and starts receiving.
    bool Listen(std::uint16_t port) override;
    bool Close() override;
    bool IsOpen() const override;
    // Broadcast on every interface that can carry one. True when the socket
    // took the datagram; then exactly one report follows: OnDataSent when at
    // least one interface sent it whole, else one network error (eSend).
    bool Send(const std::shared_ptr<COrluneBaseStorage>& storage) override;
    // Broadcast as Send, done before it returns: true only when at least
    // one interface sent the whole datagram. Calls no sink.
    bool SendSync(const std::shared_ptr<COrluneBaseStorage>& storage) override;
    // Unicast to ip (network byte order).
    bool SendTo(const std::shared_ptr<COrluneBaseStorage>& storage, std::uint32_t ip) override;
    // Non-zero: (re)starts the periodic timer; 0: stops it.
    bool StartTimer(std::uint16_t seconds) override;
    // remote: the sender of the latest datagram; else the bound address.
    std::uint32_t GetIPAddress(bool remote) const override;

private:
    using Endpoint = boost::asio::ip::udp::endpoint;

    // An error met under the mutex, reported once the mutex is released.
    struct PendingReport {
        orlune::NetworkErrorCategory m_eCategory;
        boost::system::error_code m_error;
        std::string m_strDescription;
    };

    // Every private operation whose name does not say otherwise expects the
    // mutex to be held.
    bool IsOpenLocked() const;
    // Connect and Listen: no mutex held on entry. receive: bind to
    // 0.0.0.0:port and start receiving once the socket is open.
    bool Open(const char* operation, std::uint16_t port, bool receive);
    bool openSocket(std::optional<PendingReport>& report);
    // Binds to 0.0.0.0:m_nPort and starts receiving; closes the socket when
    // the bind fails.
    bool bindSocket(std::optional<PendingReport>& report);
    void closeSocket();
    // Shuts and closes the descriptor, if open; the state is left as it is.
    void closeDescriptor();
    bool sendTo(const std::shared_ptr<COrluneBaseStorage>& storage, std::uint32_t ip);
    // Sends the bytes to every directed broadcast address at once; true when
    // at least one took them whole, else error says why the last one failed
    // (ENETUNREACH when no interface can broadcast).
    bool broadcast(const std::uint8_t* data, std::uint32_t count, boost::system::error_code& error);
    // Send and SendSync: broadcasts the storage's bytes (count of them).
    // nullopt, nothing sent, when the socket is not open or the storage holds
    // no bytes; else what broadcast returned.
    std::optional<bool> broadcastStorage(const std::shared_ptr<COrluneBaseStorage>& storage, std::uint32_t& count,
                                         boost::system::error_code& error);
    void StartReceive();
    void ArmTimer(std::uint64_t generation);
    bool StopTimer();
    std::string GetSocketInfo(const std::optional<Endpoint>& remote) const;

    // Completions: no mutex held on entry.
    void OnReceive(const boost::system::error_code& error, std::size_t bytes);
    void OnSend(const boost::system::error_code& error, std::size_t bytes,
                const std::shared_ptr<COrluneBaseStorage>& storage, const Endpoint& destination);
    void OnBroadcast(std::uint32_t bytes, const std::shared_ptr<COrluneBaseStorage>& storage,
                     const boost::system::error_code& error);
    void OnClose();
    void OnTimer(const boost::system::error_code& error, std::uint64_t generation);
    void HandleNetworkError(const PendingReport& report);

    mutable std::mutex m_lock;
    std::vector<std::uint8_t> m_vecReceiveBuffer;
    // Written by the outstanding receive; copied to m_senderEndpoint under
    // the mutex before the datagram is delivered.
    Endpoint m_receiveEndpoint;
    Endpoint m_senderEndpoint;
    // Keeps the I/O layer running for as long as the socket lives.
    const std::shared_ptr<void> m_spLayerHold;
    boost::asio::ip::udp::socket m_socket;
    // Opened with the socket, in its network namespace: the interfaces a
    // broadcast goes out on.
    std::unique_ptr<COrluneNetlinkRoute> m_spRoute;
    boost::asio::steady_timer m_timer;
    boost::asio::strand<boost::asio::io_context::executor_type> m_strand;
    std::uint16_t m_nPort = 0;
    // The port last found taken by another program, until a bind succeeds.
    std::uint16_t m_nTakenPortLogged = 0;
    // Bumped by every start and stop of the timer: a tick whose wait belongs
    // to an older generation was overtaken and neither calls the sink nor
    // re-arms.
    std::uint64_t m_nTimerGeneration = 0;
};
