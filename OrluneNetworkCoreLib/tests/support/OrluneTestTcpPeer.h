#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "OrluneTestPorts.h"

// The far end of a TCP connection for tests: plain sockets on loopback,
// driven from the test's own thread, every wait bounded.
class COrluneTestTcpPeer {
public:
    using Milliseconds = std::chrono::milliseconds;

    // Listens on 127.0.0.1 at an ephemeral port. A receive buffer above 0
    // is given to the accepted connection, or to the one made by ConnectTo,
    // so that a peer that does not read soon holds back the sender.
    explicit COrluneTestTcpPeer(int receiveBuffer = 0);

    std::uint16_t Port() const;
    // Accepts one connection on the own port. The default waits are
    // watchdogs for what must happen: generous, so that a busy machine,
    // where a sanitized peer may take seconds to connect or close, never
    // trips them.
    bool Accept(Milliseconds timeout = std::chrono::seconds(60));
    // Connects to 127.0.0.1:port as a client instead, from another loopback
    // address when one is given.
    bool ConnectTo(std::uint16_t port, const char* from = nullptr);

    bool Write(const std::vector<std::uint8_t>& bytes, Milliseconds timeout = std::chrono::seconds(20));
    // Exactly count bytes, appended to bytes.
    bool Read(std::size_t count, std::vector<std::uint8_t>& bytes, Milliseconds timeout = std::chrono::seconds(20));
    // What has arrived (waiting for at least one byte), appended to bytes.
    bool ReadSome(std::vector<std::uint8_t>& bytes, Milliseconds timeout = std::chrono::seconds(20));
    // Everything until the far end closes; false on a timeout or a reset.
    bool ReadToEnd(std::vector<std::uint8_t>& bytes, Milliseconds timeout = std::chrono::seconds(60));
    // True when something (bytes or the end) can be read within timeout.
    bool WaitReadable(Milliseconds timeout);

    // An orderly close, and an abortive one that sends a reset.
    void Close();
    void Reset();

private:
    bool Wait(short events, std::chrono::steady_clock::time_point deadline);
    // One recv of what is there, appended to bytes; recv's result.
    ssize_t ReceiveChunk(std::vector<std::uint8_t>& bytes);

    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    boost::asio::ip::tcp::socket m_socket;
    const int m_nReceiveBuffer;
};

// A message of the wire format: the 11-byte header stating statedSize,
// followed by bodyBytes bytes of a pattern that depends on seed.
std::vector<std::uint8_t> OrluneMessageStating(std::uint32_t statedSize, std::size_t bodyBytes, std::uint8_t seed = 1);
// A whole message of size bytes (at least 11).
std::vector<std::uint8_t> OrluneFramedMessage(std::uint32_t size, std::uint8_t seed = 1);
// The parts one after another, as one write puts them on the wire.
std::vector<std::uint8_t> OrluneConcat(const std::vector<std::vector<std::uint8_t>>& parts);
