#pragma once

// Test helper: a plain IPv4 datagram socket that sees exactly what crosses
// the wire, to capture what a component sends and to send it hand-made
// datagrams. Open it inside a lab host (COrluneNetnsLab::RunIn) or on
// loopback inside the test command's private namespace.
//
//     COrluneTestDatagramPort port;
//     ASSERT_TRUE(port.Bind(47001));           // SO_REUSEADDR and SO_BROADCAST set
//     auto datagram = port.Receive(std::chrono::seconds(5));
//     ASSERT_TRUE(datagram);  EXPECT_EQ(datagram->bytes, expected);

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

class COrluneTestDatagramPort {
public:
    struct Datagram {
        std::vector<std::uint8_t> bytes;
        // The sender's address in network byte order and its port.
        std::uint32_t nSender = 0;
        std::uint16_t nSenderPort = 0;
    };

    COrluneTestDatagramPort() = default;
    ~COrluneTestDatagramPort() { Close(); }
    COrluneTestDatagramPort(const COrluneTestDatagramPort&) = delete;
    COrluneTestDatagramPort& operator=(const COrluneTestDatagramPort&) = delete;

    // Opens the socket (in the calling thread's namespace) and binds it to
    // 0.0.0.0:port; reuse false leaves SO_REUSEADDR off, so that a later
    // bind of the same port fails.
    bool Bind(std::uint16_t port, bool reuse = true) {
        if (!Open()) {
            return false;
        }
        const int on = reuse ? 1 : 0;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        return ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }

    // The next datagram, or nothing when none came within timeout.
    std::optional<Datagram> Receive(std::chrono::milliseconds timeout) {
        pollfd entry{m_fd, POLLIN, 0};
        if (m_fd < 0 || ::poll(&entry, 1, static_cast<int>(timeout.count())) != 1) {
            return std::nullopt;
        }
        Datagram datagram;
        datagram.bytes.resize(65536);
        sockaddr_in from{};
        socklen_t length = sizeof(from);
        const ssize_t count = ::recvfrom(m_fd, datagram.bytes.data(), datagram.bytes.size(), 0,
                                         reinterpret_cast<sockaddr*>(&from), &length);
        if (count < 0) {
            return std::nullopt;
        }
        datagram.bytes.resize(static_cast<std::size_t>(count));
        datagram.nSender = from.sin_addr.s_addr;
        datagram.nSenderPort = ntohs(from.sin_port);
        return datagram;
    }

    // ip in network byte order; 0xFFFFFFFF is the limited broadcast.
    bool SendTo(const std::vector<std::uint8_t>& bytes, std::uint32_t ip, std::uint16_t port) {
        if (!Open()) {
            return false;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = ip;
        return ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                        sizeof(address)) == static_cast<ssize_t>(bytes.size());
    }

    void Close() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

private:
    bool Open() {
        if (m_fd >= 0) {
            return true;
        }
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0) {
            return false;
        }
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
        return true;
    }

    int m_fd = -1;
};
