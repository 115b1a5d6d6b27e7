// The tests' free ports, in a network namespace of a thread's own where the
// ephemeral range is narrowed to two ports, so the kernel's choice is forced.

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/system_error.hpp>

#include <gtest/gtest.h>

#include "OrluneTestPorts.h"

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

constexpr std::uint16_t kFirstPort = 40110;

bool LoopbackUp() {
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (probe < 0) {
        return false;
    }
    ifreq request{};
    std::string("lo").copy(request.ifr_name, IFNAMSIZ - 1);
    bool up = ::ioctl(probe, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = up && ::ioctl(probe, SIOCSIFFLAGS, &request) == 0;
    ::close(probe);
    return up;
}

// Moves the calling thread into a namespace of its own with loopback up and
// only kFirstPort and the one after it to choose from; the reason it could
// not, or nothing.
std::optional<std::string> EnterNarrowNamespace() {
    if (::unshare(CLONE_NEWNET) != 0) {
        return "cannot make a network namespace (needs CAP_SYS_ADMIN)";
    }
    if (!LoopbackUp()) {
        return "cannot bring loopback up in the new namespace";
    }
    std::ofstream range("/proc/sys/net/ipv4/ip_local_port_range");
    range << kFirstPort << ' ' << kFirstPort + 1 << '\n';
    range.close();
    if (!range) {
        return "cannot narrow the ephemeral port range";
    }
    return std::nullopt;
}

}  // namespace

// The components listen on every address. A client bound to another
// loopback address holds its port for every address, so a port handed out
// while such a client held it made the component's listener fail.
TEST(TestPorts, APortHeldOnAnotherLoopbackAddressIsNeverHandedOut) {
    std::optional<std::string> skipped;
    std::string failure;
    std::thread inside([&] {
        skipped = EnterNarrowNamespace();
        if (skipped) {
            return;
        }
        asio::io_context io;
        tcp::socket client(io, tcp::v4());
        client.bind({asio::ip::make_address_v4("127.0.0.5"), 0});
        const std::uint16_t held = client.local_endpoint().port();

        const std::uint16_t handedOut = OrluneFreeTcpPort();
        if (handedOut == held) {
            failure = "the port a client holds on 127.0.0.5 was handed out";
            return;
        }
        tcp::acceptor listener(io, tcp::v4());
        listener.set_option(tcp::acceptor::reuse_address(true));
        boost::system::error_code error;
        listener.bind({asio::ip::address_v4::any(), handedOut}, error);
        if (!error) {
            listener.listen(asio::socket_base::max_listen_connections, error);
        }
        if (error) {
            failure = "a listener on every address cannot take the port handed out: " + error.message();
            return;
        }
        try {
            const std::uint16_t another = OrluneFreeTcpPort();
            failure = "both ports are taken, yet " + std::to_string(another) + " was handed out";
        } catch (const boost::system::system_error&) {
            // Both ports are in use: there is none to hand out.
        }
    });
    inside.join();
    if (skipped) {
        GTEST_SKIP() << *skipped;
    }
    EXPECT_EQ(failure, "");
}
