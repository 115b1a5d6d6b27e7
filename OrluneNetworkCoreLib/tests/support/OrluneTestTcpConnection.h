#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "OrluneBaseSocket.h"
#include "OrluneSocketFactory.h"
#include "OrluneTestFramingSink.h"
#include "OrluneTestTcpPeer.h"
#include "OrluneTestUdp.h"
#include "OrluneTestWait.h"

// One TCP socket of ours, its recording sink and the plain peer it is
// connected to.
struct COrluneTestTcpConnection {
    std::shared_ptr<COrluneBaseSocket> m_spSocket;
    std::shared_ptr<COrluneTestFramingSink> m_spSink = std::make_shared<COrluneTestFramingSink>();
    std::unique_ptr<COrluneTestTcpPeer> m_upPeer;
};

// Connects a new socket (time-out in seconds) to a new peer and waits for
// the sink's OnConnect. Call through ASSERT_NO_FATAL_FAILURE.
inline void OrluneOpenTcpConnection(COrluneTestTcpConnection& connection, std::uint32_t timeout = 0,
                                    int peerReceiveBuffer = 0) {
    connection.m_upPeer = std::make_unique<COrluneTestTcpPeer>(peerReceiveBuffer);
    connection.m_spSocket = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eTCPConnection);
    ASSERT_TRUE(connection.m_spSocket);
    connection.m_spSocket->SetTimeout(timeout);
    connection.m_spSocket->AdviseListener(connection.m_spSink);
    ASSERT_TRUE(connection.m_spSocket->Connect(OrluneLoopbackIp(), connection.m_upPeer->Port()));
    ASSERT_TRUE(connection.m_upPeer->Accept());
    ASSERT_TRUE(connection.m_spSink->WaitFor(
        [](const auto& sink) { return sink.CountLocked(COrluneTestFramingSink::Kind::eConnect) == 1; }));
}

// How many reads the socket's asio implementation has made; 0 for another
// kind of socket.
std::uint64_t OrluneSocketReadCount(const COrluneTestTcpConnection& connection);
// Sets the system's send buffer of the socket's connection; false for
// another kind of socket.
bool OrluneSetSocketSendBuffer(const COrluneTestTcpConnection& connection, int bytes);
// What the socket's queue held when it last refused a send over its bound;
// 0 for another kind of socket.
std::uint64_t OrluneSocketHeldAtRefusal(const COrluneTestTcpConnection& connection);

inline bool OrluneWaitSocketState(const std::shared_ptr<COrluneBaseSocket>& socket,
                                  COrluneBaseSocket::SocketState state,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return OrluneWaitUntil([&] { return socket->GetSocketState() == state; }, timeout);
}

// The marker for "nothing else came" on a connection: closes the socket and
// waits until it is closed and no handler of its own holds it any more
// (every handler keeps the socket alive until it is done). Nothing reaches
// the sink after that, so what the sink recorded is final. The connection
// must be the socket's only other owner.
inline bool OrluneCloseAndSettle(const COrluneTestTcpConnection& connection) {
    const auto& socket = connection.m_spSocket;
    socket->Close();
    return OrluneWaitSocketState(socket, COrluneBaseSocket::eClosed) &&
           OrluneWaitUntil([&] { return socket.use_count() == 1; });
}

// The completions and deliveries of a sink as "C0 C11 D11 ...": a
// completion with the bytes so far, a delivery with its length.
inline std::string OrluneReadTrace(const std::vector<COrluneTestFramingSink::Event>& events) {
    std::string trace;
    for (const auto& event : events) {
        char kind = 0;
        if (event.m_eKind == COrluneTestFramingSink::Kind::eCompletion) {
            kind = 'C';
        } else if (event.m_eKind == COrluneTestFramingSink::Kind::eData) {
            kind = 'D';
        } else {
            continue;
        }
        if (!trace.empty()) {
            trace += ' ';
        }
        trace += kind + std::to_string(event.m_nBytes);
    }
    return trace;
}

// Closes every connection it opened when the test ends, and waits for the
// sockets to reach eClosed, so that no I/O outlives the test.
class COrluneTcpSocketTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto& connection : m_vecConnections) {
            if (connection->m_spSocket) {
                connection->m_spSocket->Close();
            }
        }
        for (auto& connection : m_vecConnections) {
            if (connection->m_spSocket) {
                EXPECT_TRUE(OrluneWaitSocketState(connection->m_spSocket, COrluneBaseSocket::eClosed));
            }
        }
    }

    // A new connection owned by the fixture, not yet opened.
    COrluneTestTcpConnection& Add() {
        m_vecConnections.push_back(std::make_unique<COrluneTestTcpConnection>());
        return *m_vecConnections.back();
    }

    std::vector<std::unique_ptr<COrluneTestTcpConnection>> m_vecConnections;
};
