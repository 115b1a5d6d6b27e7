#pragma once

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace orlune::bench {

// The plain baseline of a round trip over TCP: a connected loopback pair
// with Nagle off, and a thread that reads each message of a fixed size with
// a blocking read and writes it back. Nothing of the product is involved.
class CPlainTcpEcho {
public:
    explicit CPlainTcpEcho(std::size_t size)
        : m_acceptor(m_io, {boost::asio::ip::address_v4::loopback(), 0}), m_client(m_io), m_server(m_io) {
        m_client.connect(m_acceptor.local_endpoint());
        m_acceptor.accept(m_server);
        m_client.set_option(boost::asio::ip::tcp::no_delay(true));
        m_server.set_option(boost::asio::ip::tcp::no_delay(true));
        m_echo = std::thread([this, size] {
            std::vector<std::uint8_t> buffer(size);
            boost::system::error_code error;
            while (!error) {
                boost::asio::read(m_server, boost::asio::buffer(buffer), error);
                if (!error) {
                    boost::asio::write(m_server, boost::asio::buffer(buffer), error);
                }
            }
        });
    }
    ~CPlainTcpEcho() {
        boost::system::error_code ignored;
        m_client.shutdown(boost::asio::socket_base::shutdown_both, ignored);
        m_echo.join();
    }
    CPlainTcpEcho(const CPlainTcpEcho&) = delete;
    CPlainTcpEcho& operator=(const CPlainTcpEcho&) = delete;

    // One message out and its echo back into answer (of the message's size).
    bool RoundTrip(const std::vector<std::uint8_t>& message, std::vector<std::uint8_t>& answer) {
        boost::system::error_code error;
        boost::asio::write(m_client, boost::asio::buffer(message), error);
        if (!error) {
            boost::asio::read(m_client, boost::asio::buffer(answer), error);
        }
        return !error;
    }

private:
    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    boost::asio::ip::tcp::socket m_client;
    boost::asio::ip::tcp::socket m_server;
    std::thread m_echo;
};

}  // namespace orlune::bench
