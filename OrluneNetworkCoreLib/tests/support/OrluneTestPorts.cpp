#include "OrluneTestPorts.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>

#include <cstddef>
#include <deque>
#include <mutex>
#include <set>

namespace {

namespace asio = boost::asio;

// Far more than one test case ever holds at once.
constexpr std::size_t kKeptReservations = 128;

// The reserved ports' sockets, oldest first.
template <class Socket>
class CReservations {
public:
    explicit CReservations(asio::io_context& io) : m_io(io) {}

    template <class Protocol, class Prepare>
    std::uint16_t Reserve(const typename Protocol::endpoint& any, Prepare prepare) {
        std::lock_guard<std::mutex> lock(m_lock);
        Socket socket(m_io, Protocol::v4());
        // Chosen without address reuse, the port is one no other socket has
        // bound, not even with reuse. Reuse is set afterwards: the
        // component's own bind (with reuse) then succeeds.
        socket.bind(any);
        socket.set_option(asio::socket_base::reuse_address(true));
        prepare(socket);
        const std::uint16_t port = socket.local_endpoint().port();
        m_held.push_back(std::move(socket));
        if (m_held.size() > kKeptReservations) {
            m_held.pop_front();
        }
        return port;
    }

private:
    asio::io_context& m_io;
    std::mutex m_lock;
    std::deque<Socket> m_held;
};

asio::io_context& Io() {
    static asio::io_context io;
    return io;
}

}  // namespace

std::uint16_t OrluneFreeTcpPort() {
    static CReservations<asio::ip::tcp::socket> reservations(Io());
    // On every address, as the components listen: a port a client holds on
    // another loopback address (tests connect from 127.0.0.x) is refused
    // here, not later by the component's own bind.
    return reservations.Reserve<asio::ip::tcp>({asio::ip::address_v4::any(), 0}, [](auto&) {});
}

std::uint16_t OrluneFreeUdpPort() {
    static std::mutex lock;
    static std::set<std::uint16_t> handedOut;
    std::lock_guard<std::mutex> guard(lock);
    for (;;) {
        asio::ip::udp::socket socket(Io(), asio::ip::udp::v4());
        socket.bind({asio::ip::address_v4::any(), 0});
        const std::uint16_t port = socket.local_endpoint().port();
        if (handedOut.insert(port).second) {
            return port;
        }
    }
}
