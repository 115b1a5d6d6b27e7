#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "ipc/OrluneIPCFrame.h"

namespace orlune::test {

// A client that speaks raw bytes to a service, to send what no sender would.
class CRawClient {
public:
    explicit CRawClient(const std::string& strPath) {
        m_nFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", strPath.c_str());
        m_bConnected = ::connect(m_nFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~CRawClient() { ::close(m_nFd); }
    bool Connected() const { return m_bConnected; }
    void Send(const std::string& strBytes) const {
        ASSERT_EQ(::send(m_nFd, strBytes.data(), strBytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(strBytes.size()));
    }
    void EndWriting() const { ::shutdown(m_nFd, SHUT_WR); }
    // Reads until the server closes (true) or the watchdog; what arrived is
    // kept. With trickle, one byte of it is sent per period meanwhile.
    bool WaitForClose(std::chrono::milliseconds watchdog = std::chrono::seconds(10), const std::string& strTrickle = "",
                      std::chrono::milliseconds period = std::chrono::milliseconds(50)) {
        const auto deadline = std::chrono::steady_clock::now() + watchdog;
        auto nextByte = std::chrono::steady_clock::now();
        std::size_t nTrickled = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (nTrickled < strTrickle.size() && std::chrono::steady_clock::now() >= nextByte) {
                ::send(m_nFd, strTrickle.data() + nTrickled++, 1, MSG_NOSIGNAL);
                nextByte += period;
            }
            if (!Pump(m_strReceived)) {
                return true;
            }
        }
        return false;
    }
    // Waits until one whole frame has arrived and decodes it.
    std::optional<orlune::ipc::CFrame> ReadFrame(std::chrono::milliseconds watchdog = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + watchdog;
        orlune::ipc::CFrameReader reader;
        reader.Append(m_strReceived.data(), m_strReceived.size());
        m_strReceived.clear();
        while (std::chrono::steady_clock::now() < deadline) {
            orlune::ipc::CFrame frame;
            std::string strError;
            if (reader.Next(frame, strError) == orlune::ipc::CFrameReader::EResult::Frame) {
                return frame;
            }
            std::string strArrived;
            if (!Pump(strArrived)) {
                return std::nullopt;
            }
            reader.Append(strArrived.data(), strArrived.size());
        }
        return std::nullopt;
    }

private:
    // One turn: keeps the server, which runs on this test's main thread,
    // turning, then adds to strOut what arrived within 10 ms. False once the
    // server closed the connection.
    bool Pump(std::string& strOut) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        pollfd waiting{m_nFd, POLLIN, 0};
        if (::poll(&waiting, 1, 10) != 1) {
            return true;
        }
        char buffer[4096];
        const ssize_t nGot = ::recv(m_nFd, buffer, sizeof(buffer), 0);
        if (nGot <= 0) {
            return false;
        }
        strOut.append(buffer, static_cast<std::size_t>(nGot));
        return true;
    }

    int m_nFd = -1;
    bool m_bConnected = false;
    std::string m_strReceived;
};

}  // namespace orlune::test
