// Queued and synchronous sends, time-outs, connecting and addresses of the
// TCP socket.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneLogCapture.h"
#include "OrluneTestStorage.h"
#include "OrluneTestTcpConnection.h"

namespace {

using namespace std::chrono_literals;
using Kind = COrluneTestFramingSink::Kind;
using Sink = COrluneTestFramingSink;

// A peer that does not read holds back more than this.
constexpr std::size_t kJammingSize = 8 * 1024 * 1024;
constexpr int kSmallReceiveBuffer = 4096;

std::vector<std::uint8_t> Filled(std::size_t size, std::uint8_t value) {
    return std::vector<std::uint8_t>(size, value);
}

using TcpSend = COrluneTcpSocketTest;

TEST_F(TcpSend, QueuedSendsAreWrittenInOrderEachFollowedByOnDataSent) {
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
    const std::vector<std::size_t> sizes = {300000, 1, 200000, 0, 70000};
    std::vector<std::vector<std::uint8_t>> payloads;
    std::vector<std::shared_ptr<COrluneBaseStorage>> storages;
    std::vector<std::uint8_t> all;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        payloads.push_back(Filled(sizes[i], static_cast<std::uint8_t>(0xA0 + i)));
        storages.push_back(OrluneTestStorage(payloads.back()));
        all.insert(all.end(), payloads.back().begin(), payloads.back().end());
    }

    // The peer reads on its own thread. Storages queued while a write is
    // under way go out together in the next one, so OnDataSent of entry k
    // may come after the peer has read part of entry k+1: what is pinned is
    // the bytes in order and one OnDataSent per storage, in order, each with
    // the storage's whole size.
    std::vector<std::uint8_t> received;
    std::thread reader([&] {
        while (received.size() < all.size()) {
            if (!connection.m_upPeer->ReadSome(received, 10s)) {
                break;
            }
        }
    });
    for (const auto& storage : storages) {
        ASSERT_TRUE(connection.m_spSocket->Send(storage));
    }
    ASSERT_TRUE(
        connection.m_spSink->WaitFor([&](const Sink& s) { return s.CountLocked(Kind::eSent) == sizes.size(); }));
    reader.join();

    EXPECT_TRUE(received == all);
    std::vector<std::uint32_t> sentBytes;
    for (const auto& event : connection.m_spSink->Events()) {
        if (event.m_eKind == Kind::eSent) {
            sentBytes.push_back(event.m_nBytes);
        }
    }
    EXPECT_EQ(sentBytes, (std::vector<std::uint32_t>{300000, 1, 200000, 0, 70000}));
    EXPECT_EQ(connection.m_spSink->m_vecSentStorages, storages);
    EXPECT_EQ(connection.m_spSink->Count(Kind::eError), 0u);
}

TEST_F(TcpSend, SendOnASocketThatIsNotConnectedIsRefusedWithoutReport) {
    COrluneLogCapture log;
    auto fresh = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eTCPConnection);

    // A refused connect leaves the socket connecting.
    auto& refused = Add();
    refused.m_spSocket = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eTCPConnection);
    refused.m_spSocket->AdviseListener(refused.m_spSink);
    ASSERT_TRUE(refused.m_spSocket->Connect(OrluneLoopbackIp(), OrluneFreeTcpPort()));
    ASSERT_TRUE(refused.m_spSink->WaitFor([](const Sink& s) { return s.CountLocked(Kind::eError) == 1; }));

    auto& closed = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(closed));
    ASSERT_TRUE(closed.m_spSocket->Close());
    ASSERT_TRUE(OrluneWaitSocketState(closed.m_spSocket, COrluneBaseSocket::eClosed));

    const auto storage = OrluneTestStorage({1, 2, 3});
    EXPECT_FALSE(fresh->Send(storage));
    EXPECT_EQ(refused.m_spSocket->GetSocketState(), COrluneBaseSocket::eConnecting);
    EXPECT_FALSE(refused.m_spSocket->Send(storage));
    EXPECT_FALSE(closed.m_spSocket->Send(storage));
    ASSERT_TRUE(OrluneCloseAndSettle(refused));
    ASSERT_TRUE(OrluneCloseAndSettle(closed));
    EXPECT_EQ(refused.m_spSink->Count(Kind::eError), 1u);
    EXPECT_EQ(refused.m_spSink->Count(Kind::eSent), 0u);
    EXPECT_EQ(closed.m_spSink->Count(Kind::eError), 0u);
    EXPECT_EQ(closed.m_spSink->Count(Kind::eSent), 0u);
    EXPECT_EQ(storage.use_count(), 1) << "nothing was queued";
    EXPECT_EQ(log.Count("WARNING", "COrluneAsioTCPSocket::Send - socket is closed."), 3u);
}

// A side that said goodbye and expects the peer to close meets the closed
// socket as a normal end: refused all the same, said at INFO.
TEST_F(TcpSend, ASendAfterTheExpectedEndIsRefusedAtInfo) {
    COrluneLogCapture log;
    auto fresh = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eTCPConnection);
    auto& closed = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(closed));
    fresh->ExpectPeerClose();
    closed.m_spSocket->ExpectPeerClose();
    closed.m_upPeer->Close();
    ASSERT_TRUE(closed.m_spSocket->Close());
    ASSERT_TRUE(OrluneWaitSocketState(closed.m_spSocket, COrluneBaseSocket::eClosed));

    const auto storage = OrluneTestStorage({1, 2, 3});
    EXPECT_FALSE(fresh->Send(storage));
    EXPECT_FALSE(closed.m_spSocket->Send(storage));
    EXPECT_EQ(storage.use_count(), 1) << "nothing was queued";
    EXPECT_EQ(log.CountContaining("INFO", "COrluneAsioTCPSocket::Send - socket is closed"), 2u);
    EXPECT_EQ(log.CountContaining("WARNING", "COrluneAsioTCPSocket::Send"), 0u);
}

// After a write failed nothing further can be written on the connection:
// later sends say so at once, and what was queued behind it is released.
TEST_F(TcpSend, AFailedWriteClearsTheQueueAndRefusesLaterSends) {
    COrluneLogCapture log;
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection, 0, kSmallReceiveBuffer));
    auto jamming = OrluneTestStorage(Filled(kJammingSize, 1));
    std::weak_ptr<COrluneBaseStorage> second;
    std::weak_ptr<COrluneBaseStorage> third;
    {
        auto secondStorage = OrluneTestStorage(Filled(1000, 2));
        auto thirdStorage = OrluneTestStorage(Filled(1000, 3));
        second = secondStorage;
        third = thirdStorage;
        ASSERT_TRUE(connection.m_spSocket->Send(jamming));
        ASSERT_TRUE(connection.m_spSocket->Send(secondStorage));
        ASSERT_TRUE(connection.m_spSocket->Send(thirdStorage));
    }
    ASSERT_TRUE(connection.m_upPeer->WaitReadable(5s));
    connection.m_upPeer->Reset();

    ASSERT_TRUE(connection.m_spSink->WaitFor([](const Sink& s) { return s.CountErrorsLocked(orlune::eSend) == 1; }));
    for (const auto& error : connection.m_spSink->Errors()) {
        if (error.m_eCategory == orlune::eSend) {
            EXPECT_TRUE(error.m_eCode == orlune::eConnectionReset || error.m_eCode == orlune::eBrokenPipe)
                << orlune::to_string(error.m_eCode);
        }
    }
    // By the time the failure is heard the socket holds none of the storages.
    EXPECT_TRUE(second.expired());
    EXPECT_TRUE(third.expired());
    EXPECT_EQ(jamming.use_count(), 1) << "the failed write's storage is let go as well";
    EXPECT_TRUE(connection.m_spSocket->IsOpen()) << "the socket never closes itself";
    EXPECT_FALSE(connection.m_spSocket->Send(OrluneTestStorage({1})));
    ASSERT_TRUE(OrluneCloseAndSettle(connection));
    EXPECT_EQ(connection.m_spSink->Count(Kind::eSent), 0u);
    EXPECT_EQ(connection.m_spSink->CountErrors(orlune::eSend), 1u);
    EXPECT_EQ(log.Count("WARNING", "COrluneAsioTCPSocket::Send - an earlier write failed."), 1u);
}

TEST_F(TcpSend, ASendTimeOutIsReportedOnceAndTheWriteGoesOn) {
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection, 1, kSmallReceiveBuffer));
    const auto payload = Filled(kJammingSize, 5);
    ASSERT_TRUE(connection.m_spSocket->Send(OrluneTestStorage(payload)));
    ASSERT_TRUE(connection.m_spSink->WaitFor(
        [](const Sink& s) { return s.CountErrorsLocked(orlune::eSendTimedOut) == 1; }, 5s));
    // Twice the time-out later it still fired only once.
    ASSERT_TRUE(OrluneWaitIoMarker(2s));
    EXPECT_EQ(connection.m_spSink->CountErrors(orlune::eSendTimedOut), 1u);
    EXPECT_EQ(connection.m_spSink->Count(Kind::eSent), 0u);

    std::vector<std::uint8_t> received;
    ASSERT_TRUE(connection.m_upPeer->Read(payload.size(), received));
    ASSERT_TRUE(connection.m_spSink->WaitFor([](const Sink& s) { return s.CountLocked(Kind::eSent) == 1; }));
    EXPECT_TRUE(received == payload);
    EXPECT_EQ(connection.m_spSink->CountErrors(orlune::eSendTimedOut), 1u);
    for (const auto& error : connection.m_spSink->Errors()) {
        // The silent peer also lets the wait for a message time out.
        EXPECT_TRUE(error.m_eCategory == orlune::eSendTimedOut || error.m_eCategory == orlune::eReceiveTimedOut);
        EXPECT_EQ(error.m_eCode, orlune::eSuccess);
    }
}

// A student that reads steadily but slowly (a weak wireless link) while a
// backlog of large messages drains: each message goes out well inside the
// send time-out, so none is reported late, however long a gathered write of
// a megabyte takes as a whole. Scaled by ten from the connector's 10 s and
// a reader of 40 KB/s, so that the run takes seconds rather than minutes: a
// time-out of 1 s, a reader taking 40 KiB every 100 ms (about 400 KB/s),
// messages of 128 KiB, each about 0.33 s on the wire, eight of them in one
// gathered write about 2.6 s. The system's send buffer is held at what it
// stays on such a link (a few dozen kilobytes, where loopback would grow it
// to megabytes that it frees a third at a time), so that the socket sees
// each message go out as the reader takes it.
TEST_F(TcpSend, ASlowSteadyReaderSeesNoSendTimeOutWhileEachMessageGoesOutInItsOwn) {
    constexpr std::uint32_t kTimeoutSeconds = 1;
    constexpr std::size_t kMessage = 128 * 1024;
    constexpr std::size_t kMessages = 24;
    constexpr std::size_t kTotal = kMessage * kMessages;
    constexpr std::size_t kStep = 40 * 1024;
    constexpr auto kPace = 100ms;
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection, kTimeoutSeconds, kSmallReceiveBuffer));
    ASSERT_TRUE(OrluneSetSocketSendBuffer(connection, 32 * 1024));
    for (std::size_t i = 0; i < kMessages; ++i) {
        ASSERT_TRUE(connection.m_spSocket->Send(OrluneTestStorage(Filled(kMessage, static_cast<std::uint8_t>(i)))));
    }
    std::size_t received = 0;
    // The reader keeps its pace by a schedule of its own, whatever the
    // socket does: waiting here paces it and synchronises nothing.
    auto due = std::chrono::steady_clock::now();
    while (received < kTotal) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(connection.m_upPeer->Read(std::min(kStep, kTotal - received), bytes)) << received;
        received += bytes.size();
        due += kPace;
        std::this_thread::sleep_until(due);
    }
    ASSERT_TRUE(connection.m_spSink->WaitFor([](const Sink& s) { return s.CountLocked(Kind::eSent) == kMessages; }));
    EXPECT_EQ(connection.m_spSink->CountErrors(orlune::eSendTimedOut), 0u);
}

TEST_F(TcpSend, AReceiveTimeOutIsReportedOncePerMessageAndTheReadGoesOn) {
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection, 1));
    auto& sink = *connection.m_spSink;
    ASSERT_TRUE(sink.WaitFor([](const Sink& s) { return s.CountErrorsLocked(orlune::eReceiveTimedOut) == 1; }, 5s));
    // Twice the time-out later it still fired only once.
    ASSERT_TRUE(OrluneWaitIoMarker(2s));
    EXPECT_EQ(sink.CountErrors(orlune::eReceiveTimedOut), 1u);

    const auto message = OrluneFramedMessage(20);
    ASSERT_TRUE(connection.m_upPeer->Write(message));
    ASSERT_TRUE(sink.WaitFor([](const Sink& s) { return s.CountLocked(Kind::eData) == 1; }));
    EXPECT_EQ(sink.Messages()[0], message);
    // The next message has its own wait.
    ASSERT_TRUE(sink.WaitFor([](const Sink& s) { return s.CountErrorsLocked(orlune::eReceiveTimedOut) == 2; }, 5s));
    for (const auto& error : sink.Errors()) {
        EXPECT_EQ(error.m_eCategory, orlune::eReceiveTimedOut);
        EXPECT_EQ(error.m_eCode, orlune::eSuccess);
    }
}

// Messages that keep coming, each well inside the receive time-out, for
// more than twice its length: the wait for each runs from the one before,
// so none is late, however long ago the first wait began; silence after
// them is reported once.
TEST_F(TcpSend, MessagesComingInsideTheReceiveTimeOutAreNeverLateAndSilenceAfterThemIs) {
    constexpr int kMessages = 10;
    constexpr auto kGap = 250ms;
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection, 1));
    auto& sink = *connection.m_spSink;
    const auto message = OrluneFramedMessage(20);
    // The writer keeps its pace by a schedule of its own: waiting here paces
    // it and synchronises nothing.
    auto due = std::chrono::steady_clock::now();
    for (int i = 0; i < kMessages; ++i) {
        due += kGap;
        std::this_thread::sleep_until(due);
        ASSERT_TRUE(connection.m_upPeer->Write(message));
    }
    ASSERT_TRUE(sink.WaitFor([](const Sink& s) { return s.CountLocked(Kind::eData) == kMessages; }));
    EXPECT_EQ(sink.CountErrors(orlune::eReceiveTimedOut), 0u);
    ASSERT_TRUE(sink.WaitFor([](const Sink& s) { return s.CountErrorsLocked(orlune::eReceiveTimedOut) == 1; }, 5s));
    // Twice the time-out later it still fired only once.
    ASSERT_TRUE(OrluneWaitIoMarker(2s));
    EXPECT_EQ(sink.CountErrors(orlune::eReceiveTimedOut), 1u);
}

TEST_F(TcpSend, SendSyncWritesAtOnceWithoutOnDataSentAndFailsOnceClosed) {
    COrluneLogCapture log;
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
    const auto payload = Filled(100000, 7);
    ASSERT_TRUE(connection.m_spSocket->SendSync(OrluneTestStorage(payload)));
    std::vector<std::uint8_t> received;
    ASSERT_TRUE(connection.m_upPeer->Read(payload.size(), received));
    EXPECT_TRUE(received == payload);

    ASSERT_TRUE(connection.m_spSocket->Close());
    ASSERT_TRUE(OrluneWaitSocketState(connection.m_spSocket, COrluneBaseSocket::eClosed));
    EXPECT_FALSE(connection.m_spSocket->SendSync(OrluneTestStorage(payload)));
    EXPECT_EQ(connection.m_spSink->Count(Kind::eSent), 0u);
    EXPECT_EQ(connection.m_spSink->Count(Kind::eError), 0u);
    EXPECT_EQ(log.Count("WARNING", "COrluneAsioTCPSocket::SendSync - socket is closed."), 1u);
}

TEST_F(TcpSend, AConnectNobodyAnswersIsReportedAsRefused) {
    auto& connection = Add();
    connection.m_spSocket = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eTCPConnection);
    connection.m_spSocket->AdviseListener(connection.m_spSink);
    ASSERT_TRUE(connection.m_spSocket->Connect(OrluneLoopbackIp(), OrluneFreeTcpPort()));
    ASSERT_TRUE(connection.m_spSink->WaitFor([](const Sink& s) { return s.CountLocked(Kind::eError) == 1; }));
    const auto errors = connection.m_spSink->Errors();
    EXPECT_EQ(errors[0].m_eCategory, orlune::eConnect);
    EXPECT_EQ(errors[0].m_eCode, orlune::eConnectionRefused);
    EXPECT_FALSE(connection.m_spSocket->IsOpen());
    EXPECT_EQ(connection.m_spSink->Count(Kind::eConnect), 0u);
}

TEST_F(TcpSend, ASinkClearingTheStartFlagNeverReadsButCanSend) {
    auto& connection = Add();
    connection.m_spSink->SetStartReceive(false);
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
    ASSERT_TRUE(connection.m_upPeer->Write(OrluneFramedMessage(20)));
    const auto payload = Filled(50, 3);
    ASSERT_TRUE(connection.m_spSocket->Send(OrluneTestStorage(payload)));
    std::vector<std::uint8_t> received;
    ASSERT_TRUE(connection.m_upPeer->Read(payload.size(), received));
    EXPECT_EQ(received, payload);
    ASSERT_TRUE(connection.m_spSink->WaitFor([](const Sink& s) { return s.CountLocked(Kind::eSent) == 1; }));
    ASSERT_TRUE(OrluneCloseAndSettle(connection));
    EXPECT_EQ(connection.m_spSink->Count(Kind::eCompletion), 0u);
    EXPECT_EQ(connection.m_spSink->Count(Kind::eData), 0u);
}

TEST_F(TcpSend, AddressesAreTheEndpointsWhileConnectedAndZeroOnceClosed) {
    COrluneLogCapture log;
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
    EXPECT_EQ(connection.m_spSocket->GetIPAddress(true), OrluneLoopbackIp());
    EXPECT_EQ(connection.m_spSocket->GetIPAddress(false), OrluneLoopbackIp());
    ASSERT_TRUE(connection.m_spSocket->Close());
    ASSERT_TRUE(OrluneWaitSocketState(connection.m_spSocket, COrluneBaseSocket::eClosed));
    EXPECT_EQ(connection.m_spSocket->GetIPAddress(true), 0u);
    // A socket that never had a connection is asked in error.
    const auto fresh = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eTCPConnection);
    EXPECT_EQ(fresh->GetIPAddress(true), 0u);
    // A handler of the connection may ask as its owner closes it: said once,
    // as the close it is.
    EXPECT_EQ(log.Count("INFO",
                        "COrluneAsioTCPSocket::GetIPAddress - asked after the connection was closed; no "
                        "address."),
              1u);
    EXPECT_EQ(log.Count("WARNING", "COrluneAsioTCPSocket::GetIPAddress - socket is closed."), 1u);
}

}  // namespace
