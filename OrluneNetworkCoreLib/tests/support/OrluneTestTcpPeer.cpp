#include "OrluneTestTcpPeer.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "OrluneMessageBase.h"

using boost::asio::ip::tcp;

namespace {

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

COrluneTestTcpPeer::COrluneTestTcpPeer(int receiveBuffer)
    : m_acceptor(m_io), m_socket(m_io), m_nReceiveBuffer(receiveBuffer) {
    m_acceptor.open(tcp::v4());
    if (receiveBuffer > 0) {
        m_acceptor.set_option(boost::asio::socket_base::receive_buffer_size(receiveBuffer));
    }
    m_acceptor.bind(tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    m_acceptor.listen();
    m_acceptor.non_blocking(true);
}

std::uint16_t COrluneTestTcpPeer::Port() const {
    return m_acceptor.local_endpoint().port();
}

bool COrluneTestTcpPeer::Accept(Milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        boost::system::error_code error;
        m_acceptor.accept(m_socket, error);
        if (!error) {
            m_socket.non_blocking(true);
            return true;
        }
        if (error != boost::asio::error::would_block && error != boost::asio::error::try_again) {
            return false;
        }
        pollfd entry{m_acceptor.native_handle(), POLLIN, 0};
        if (::poll(&entry, 1, RemainingMs(deadline)) <= 0) {
            return false;
        }
    }
}

bool COrluneTestTcpPeer::ConnectTo(std::uint16_t port, const char* from) {
    boost::system::error_code error;
    if (from != nullptr || m_nReceiveBuffer > 0) {
        m_socket.open(tcp::v4(), error);
    }
    if (!error && m_nReceiveBuffer > 0) {
        // Before the connect, so that the window offered stays small.
        m_socket.set_option(boost::asio::socket_base::receive_buffer_size(m_nReceiveBuffer), error);
    }
    if (!error && from != nullptr) {
        m_socket.bind(tcp::endpoint(boost::asio::ip::make_address_v4(from), 0), error);
    }
    if (error) {
        return false;
    }
    m_socket.connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), port), error);
    if (error) {
        return false;
    }
    m_socket.non_blocking(true);
    return true;
}

bool COrluneTestTcpPeer::Wait(short events, std::chrono::steady_clock::time_point deadline) {
    pollfd entry{m_socket.native_handle(), events, 0};
    return ::poll(&entry, 1, RemainingMs(deadline)) > 0;
}

bool COrluneTestTcpPeer::Write(const std::vector<std::uint8_t>& bytes, Milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const ssize_t sent =
            ::send(m_socket.native_handle(), bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
        if (sent > 0) {
            offset += static_cast<std::size_t>(sent);
        } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!Wait(POLLOUT, deadline)) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

bool COrluneTestTcpPeer::Read(std::size_t count, std::vector<std::uint8_t>& bytes, Milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::size_t start = bytes.size();
    bytes.resize(start + count);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::recv(m_socket.native_handle(), bytes.data() + start + done, count - done, 0);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!Wait(POLLIN, deadline)) {
                bytes.resize(start + done);
                return false;
            }
        } else {
            bytes.resize(start + done);
            return false;
        }
    }
    return true;
}

bool COrluneTestTcpPeer::ReadSome(std::vector<std::uint8_t>& bytes, Milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const ssize_t got = ReceiveChunk(bytes);
        if (got > 0) {
            return true;
        }
        if (got == 0 || (errno != EAGAIN && errno != EINTR) || !Wait(POLLIN, deadline)) {
            return false;
        }
    }
}

bool COrluneTestTcpPeer::ReadToEnd(std::vector<std::uint8_t>& bytes, Milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const ssize_t got = ReceiveChunk(bytes);
        if (got == 0) {
            return true;
        }
        if (got < 0 && ((errno != EAGAIN && errno != EINTR) || !Wait(POLLIN, deadline))) {
            return false;
        }
    }
}

ssize_t COrluneTestTcpPeer::ReceiveChunk(std::vector<std::uint8_t>& bytes) {
    std::uint8_t chunk[65536];
    const ssize_t got = ::recv(m_socket.native_handle(), chunk, sizeof(chunk), 0);
    if (got > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return got;
}

bool COrluneTestTcpPeer::WaitReadable(Milliseconds timeout) {
    return Wait(POLLIN, std::chrono::steady_clock::now() + timeout);
}

void COrluneTestTcpPeer::Close() {
    boost::system::error_code ignored;
    m_socket.close(ignored);
}

void COrluneTestTcpPeer::Reset() {
    boost::system::error_code ignored;
    m_socket.set_option(boost::asio::socket_base::linger(true, 0), ignored);
    m_socket.close(ignored);
}

std::vector<std::uint8_t> OrluneMessageStating(std::uint32_t statedSize, std::size_t bodyBytes, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(COrluneMessageBase::GetSize() + bodyBytes);
    const std::uint32_t signature = COrluneMessageBase::GetSignature();
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(signature >> (8 * i)));
    }
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(statedSize >> (8 * i)));
    }
    bytes.push_back(34);  // a type number; the framing does not look at it
    bytes.push_back(0);
    bytes.push_back(1);  // version
    for (std::size_t i = 0; i < bodyBytes; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i * 31 + seed));
    }
    return bytes;
}

std::vector<std::uint8_t> OrluneFramedMessage(std::uint32_t size, std::uint8_t seed) {
    return OrluneMessageStating(size, size - COrluneMessageBase::GetSize(), seed);
}

std::vector<std::uint8_t> OrluneConcat(const std::vector<std::vector<std::uint8_t>>& parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}
