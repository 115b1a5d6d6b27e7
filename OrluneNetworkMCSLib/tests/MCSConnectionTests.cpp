#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneEventNetworkError.h"
#include "OrluneLogCapture.h"
#include "OrluneMCSConnection.h"
#include "OrluneMemStorage.h"
#include "OrluneMessageChannelSend.h"
#include "OrluneMessageDomainDisconnect.h"
#include "OrluneMessageLockKeyboardStop.h"
#include "OrluneMessageUserIdRequest.h"
#include "OrluneMockSocket.h"
#include "OrluneSocketFactory.h"
#include "OrluneTestFrames.h"
#include "OrluneTestMCSEvents.h"
#include "OrluneTestRecordingSocket.h"
#include "OrluneTestStreamReader.h"

namespace {

using orlune::test::Append;
using orlune::test::FrameOf;
using orlune::test::RawFrame;

constexpr std::uint32_t kWireSignature = 0x4D4C524F;
constexpr std::uint32_t kRemoteIp = 0x0A00000A;
constexpr std::uint32_t kLocalIp = 0x0100007F;

class MCSConnection : public ::testing::Test {
protected:
    void SetUp() override { m_spSocket->AdviseListener(m_spLink); }

    // Three different messages back to back, the middle one 300 bytes long.
    static std::vector<std::uint8_t> ThreeFrames() {
        COrluneMessageUserIdRequest request;
        request.m_requestingNode = 0x0000123400005678LL;
        request.m_domain = 0x5250454D;
        request.m_userId = 1002;
        COrluneMessageChannelSend data;
        data.m_nChannelId = 1001;
        const std::vector<std::uint8_t> payload(300 - 33, 0x42);
        data.m_Data.WriteBytes(payload.data(), static_cast<std::uint32_t>(payload.size()));
        std::vector<std::uint8_t> stream;
        Append(stream, FrameOf(request));
        Append(stream, FrameOf(data));
        Append(stream, FrameOf(COrluneMessageLockKeyboardStop()));
        return stream;
    }

    std::shared_ptr<COrluneTestMCSEvents> m_spEvents = std::make_shared<COrluneTestMCSEvents>();
    std::shared_ptr<COrluneTestRecordingSocket> m_spSocket =
        std::make_shared<COrluneTestRecordingSocket>(kRemoteIp, kLocalIp);
    std::shared_ptr<COrluneMCSConnection> m_spLink =
        std::make_shared<COrluneMCSConnection>(m_spEvents, m_spSocket, true);
    COrluneTestStreamReader m_reader;
};

class MCSConnectionChunks : public MCSConnection, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(MCSConnectionChunks, BackToBackFramesArriveOnceEachAndWhole) {
    const auto stream = ThreeFrames();
    ASSERT_EQ(FrameOf(COrluneMessageChannelSend()).size(), 33u);
    EXPECT_EQ(m_reader.Feed(*m_spLink, stream, GetParam(), m_spSocket), 3u);
    EXPECT_EQ(m_reader.m_nConsumed, stream.size());

    ASSERT_EQ(m_spEvents->m_vecReceived.size(), 3u);
    for (const auto& received : m_spEvents->m_vecReceived) {
        EXPECT_EQ(received.m_spConnection, m_spLink);
    }
    const auto request =
        std::dynamic_pointer_cast<COrluneMessageUserIdRequest>(m_spEvents->m_vecReceived[0].m_spMessage);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->m_requestingNode, 0x0000123400005678LL);
    EXPECT_EQ(request->m_userId, 1002);
    const auto data = std::dynamic_pointer_cast<COrluneMessageChannelSend>(m_spEvents->m_vecReceived[1].m_spMessage);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->m_nChannelId, 1001);
    EXPECT_EQ(data->m_Data.GetLength(), 267u);
    EXPECT_EQ(m_spEvents->m_vecReceived[2].m_spMessage->GetMsgType(), orlune::eLockKeyboardStop);
    EXPECT_TRUE(m_spEvents->m_vecErrors.empty());
    EXPECT_TRUE(m_spLink->IsOpen());
}

INSTANTIATE_TEST_SUITE_P(ReadSizes, MCSConnectionChunks, ::testing::Values(1u, 3u, 11u, 4096u));

// A node that stops reading may leave 16 MiB of sends waiting on its link,
// eight of the largest messages a reader takes, before the link fails.
TEST_F(MCSConnection, ItsSocketHoldsAtMost16MiBOfQueuedSends) {
    EXPECT_EQ(m_spSocket->QueuedBytesLimit(), 16u * 1024 * 1024);
}

TEST_F(MCSConnection, ReadsAskForExactlyTheRestOfTheFrame) {
    // Header-only frame, then a 300-byte frame, read as they come.
    std::vector<std::uint8_t> stream = RawFrame(kWireSignature, 11, orlune::eLockKeyboardStop, 0);
    COrluneMessageChannelSend data;
    const std::vector<std::uint8_t> payload(267, 1);
    data.m_Data.WriteBytes(payload.data(), 267);
    Append(stream, FrameOf(data));
    m_reader.Feed(*m_spLink, stream, 4096, m_spSocket);
    EXPECT_EQ(m_reader.m_vecAnswers, (std::vector<std::uint32_t>{11, 0, 11, 289, 0}));
}

TEST_F(MCSConnection, AFrameThatDoesNotBuildIsDroppedAndTheNextArrives) {
    std::vector<std::uint8_t> stream = RawFrame(kWireSignature, 20, 17, 0, 9);
    Append(stream, FrameOf(COrluneMessageLockKeyboardStop()));
    COrluneLogCapture log;
    EXPECT_EQ(m_reader.Feed(*m_spLink, stream, 1, m_spSocket), 2u);
    ASSERT_EQ(m_spEvents->m_vecReceived.size(), 1u);
    EXPECT_EQ(m_spEvents->m_vecReceived[0].m_spMessage->GetMsgType(), orlune::eLockKeyboardStop);
    EXPECT_TRUE(m_spEvents->m_vecErrors.empty());
    EXPECT_TRUE(m_spLink->IsOpen());
    EXPECT_EQ(log.Count("ERROR", "COrluneMCSUtils::ReceivePacket - failed to create message from storage."), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneMCSConnection::OnDataReceived - failed to read message."), 1u);
}

// A local event has no wire form; a frame that names one is dropped before
// anything is built from it, and the stream goes on.
TEST_F(MCSConnection, FramesNamingALocalEventAreDroppedAndTheNextArrives) {
    m_spLink->m_nNodeId = 42;
    m_spLink->m_nUserId = 1002;
    for (const std::uint16_t type : {200, 205, 206, 211}) {
        SCOPED_TRACE(type);
        m_spEvents->m_vecReceived.clear();
        std::vector<std::uint8_t> stream = RawFrame(kWireSignature, 15, type, 0, 4);
        Append(stream, FrameOf(COrluneMessageLockKeyboardStop()));
        COrluneLogCapture log;
        EXPECT_EQ(m_reader.Feed(*m_spLink, stream, 4096, m_spSocket), 2u);
        ASSERT_EQ(m_spEvents->m_vecReceived.size(), 1u);
        EXPECT_EQ(m_spEvents->m_vecReceived[0].m_spMessage->GetMsgType(), orlune::eLockKeyboardStop);
        EXPECT_EQ(log.Count("WARNING", "COrluneMCSConnection::OnDataReceived - local event type " +
                                           std::to_string(type) + " from node 42 user 1002, dropped."),
                  1u);
        EXPECT_EQ(log.CountContaining("ERROR", ""), 0u);
        EXPECT_TRUE(m_spEvents->m_vecErrors.empty());
        EXPECT_TRUE(m_spLink->IsOpen());
    }
}

TEST_F(MCSConnection, HostileHeadersRaiseOneReceiveErrorAndCloseTheLink) {
    const struct {
        const char* m_szName;
        std::vector<std::uint8_t> m_vecHeader;
    } cases[] = {
        {"wrong magic", RawFrame(0x4D4C5258, 300, 12, 0)},
        {"size 0", RawFrame(kWireSignature, 0, 12, 0)},
        {"size 5", RawFrame(kWireSignature, 5, 12, 0)},
        {"size 10", RawFrame(kWireSignature, 10, 12, 0)},
        {"size above 2 MiB", RawFrame(kWireSignature, 2097153, 20, 0)},
        {"size 3,000,000", RawFrame(kWireSignature, 3000000, 20, 0)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.m_szName);
        auto events = std::make_shared<COrluneTestMCSEvents>();
        auto socket = std::make_shared<COrluneTestRecordingSocket>();
        auto link = std::make_shared<COrluneMCSConnection>(events, socket, true);
        link->m_nUserId = 1002;
        // A sound frame right behind the bad header must not be read.
        std::vector<std::uint8_t> stream = testCase.m_vecHeader;
        stream.resize(4096, 0);
        Append(stream, FrameOf(COrluneMessageLockKeyboardStop()));

        COrluneLogCapture log;
        EXPECT_EQ(m_reader.Feed(*link, stream, 1, socket), 1u);
        EXPECT_EQ(m_reader.m_nConsumed, 11u);
        EXPECT_TRUE(events->m_vecReceived.empty());
        ASSERT_EQ(events->m_vecErrors.size(), 1u);
        const auto& error = events->m_vecErrors[0];
        ASSERT_TRUE(error);
        EXPECT_EQ(error->GetMsgType(), orlune::eEventNetworkError);
        EXPECT_EQ(error->m_eErrorSource, orlune::eMCSConnection);
        EXPECT_EQ(error->m_eErrorCategory, orlune::eReceive);
        EXPECT_EQ(error->m_nErrorCode, orlune::eMessageSize);
        EXPECT_EQ(error->m_nGeneratorUserId, 1002);
        EXPECT_FALSE(link->IsOpen());
        EXPECT_EQ(socket->CloseCount(), 1u);
        EXPECT_EQ(link->m_nUserId, 0);
        EXPECT_EQ(
            log.Count("ERROR", "COrluneMCSConnection::OnDataReceived - invalid frame header, closing the connection."),
            1u);
    }
}

TEST_F(MCSConnection, WithTheSinkGoneNothingIsBuiltOrReported) {
    m_spEvents.reset();
    std::vector<std::uint8_t> stream = RawFrame(kWireSignature, 11, 17, 0);
    COrluneLogCapture log;
    EXPECT_TRUE(m_spLink->OnDataReceived(11, stream, m_spSocket));
    bool startReceive = true;
    m_spLink->OnConnect(startReceive);
    EXPECT_TRUE(startReceive);
    auto storage = std::make_shared<COrluneMemStorage>();
    COrluneMessageLockKeyboardStop().Save(*storage);
    EXPECT_TRUE(m_spLink->OnDataSent(11, storage));
    EXPECT_TRUE(m_spLink->OnNetworkError(orlune::eReceive, orlune::eEOF, "End of file"));
    EXPECT_TRUE(log.Records().empty());
}

TEST_F(MCSConnection, ConnectIsReportedAndReadingGoesOn) {
    bool startReceive = true;
    m_spLink->OnConnect(startReceive);
    EXPECT_TRUE(startReceive);
    ASSERT_EQ(m_spEvents->m_vecConnected.size(), 1u);
    EXPECT_EQ(m_spEvents->m_vecConnected[0], m_spLink);
}

TEST_F(MCSConnection, AWrittenMessageIsReportedWithItsType) {
    auto storage = std::make_shared<COrluneMemStorage>();
    COrluneMessageDomainDisconnect disconnect;
    ASSERT_TRUE(disconnect.Save(*storage));
    EXPECT_TRUE(m_spLink->OnDataSent(25, storage));
    // An unreadable storage and none at all give type 0.
    auto garbage = std::make_shared<COrluneMemStorage>();
    garbage->WriteDWORD(7);
    EXPECT_TRUE(m_spLink->OnDataSent(4, garbage));
    EXPECT_TRUE(m_spLink->OnDataSent(0, nullptr));

    ASSERT_EQ(m_spEvents->m_vecSent.size(), 3u);
    EXPECT_EQ(m_spEvents->m_vecSent[0].m_spConnection, m_spLink);
    EXPECT_EQ(m_spEvents->m_vecSent[0].m_eType, orlune::eDomainDisconnect);
    EXPECT_EQ(m_spEvents->m_vecSent[1].m_eType, orlune::eUnknownMessage);
    EXPECT_EQ(m_spEvents->m_vecSent[2].m_eType, orlune::eUnknownMessage);
    // The header is only peeked at.
    std::uint32_t readPosition = 99;
    storage->GetReadBytesCount(readPosition);
    EXPECT_EQ(readPosition, 0u);
}

TEST_F(MCSConnection, ANetworkErrorBecomesOneEventNamingTheLinksUser) {
    m_spLink->m_nUserId = 1005;
    EXPECT_TRUE(m_spLink->OnNetworkError(orlune::eReceiveCompletion, orlune::eEOF, "End of file"));
    m_spLink->Close();
    EXPECT_TRUE(m_spLink->OnNetworkError(orlune::eSend, orlune::eOperationAborted, "aborted"));

    ASSERT_EQ(m_spEvents->m_vecErrors.size(), 2u);
    const auto& first = m_spEvents->m_vecErrors[0];
    ASSERT_TRUE(first);
    EXPECT_EQ(first->m_eErrorSource, orlune::eMCSConnection);
    EXPECT_EQ(first->m_eErrorCategory, orlune::eReceiveCompletion);
    EXPECT_EQ(first->m_nErrorCode, orlune::eEOF);
    EXPECT_EQ(first->m_strErrorDescription, "End of file");
    EXPECT_EQ(first->m_nGeneratorUserId, 1005);
    // The link neither closed itself nor lost its socket over the error.
    ASSERT_TRUE(m_spEvents->m_vecErrors[1]);
    EXPECT_EQ(m_spEvents->m_vecErrors[1]->m_nGeneratorUserId, 0);
    EXPECT_EQ(m_spSocket->CloseCount(), 1u);
}

TEST_F(MCSConnection, CloseDropsTheSocketAndResetsTheAddress) {
    m_spLink->m_nDomainId = 0x5250454D;
    m_spLink->m_nNodeId = 77;
    m_spLink->m_nUserId = 1002;
    m_spLink->m_nChannelId = 1002;
    EXPECT_TRUE(m_spLink->IsConnectionActive());
    EXPECT_EQ(m_spLink->GetIPAddress(true), kRemoteIp);
    EXPECT_EQ(m_spLink->GetIPAddress(false), kLocalIp);

    m_spLink->Close();
    m_spLink->Close();
    EXPECT_EQ(m_spSocket->CloseCount(), 1u);
    EXPECT_EQ(m_spLink->m_nDomainId, 0u);
    EXPECT_EQ(m_spLink->m_nNodeId, 0);
    EXPECT_EQ(m_spLink->m_nUserId, 0);
    EXPECT_EQ(m_spLink->m_nChannelId, 0);
    EXPECT_TRUE(m_spLink->m_bTopProvider);

    // A reopened socket does not bring the link back.
    m_spSocket->SetOpen(true);
    COrluneLogCapture log;
    EXPECT_FALSE(m_spLink->IsOpen());
    EXPECT_FALSE(m_spLink->IsConnectionActive());
    EXPECT_FALSE(m_spLink->Send(std::make_shared<COrluneMessageUserIdRequest>()));
    EXPECT_EQ(m_spLink->GetIPAddress(true), 0u);
    EXPECT_EQ(m_spLink->GetIPAddress(false), 0u);
    EXPECT_TRUE(log.Records().empty());
    EXPECT_TRUE(m_spSocket->SentFrames().empty());
}

TEST_F(MCSConnection, SendSerialisesOnTheSocket) {
    auto request = std::make_shared<COrluneMessageUserIdRequest>();
    request->m_domain = 5;
    EXPECT_TRUE(m_spLink->Send(request));
    ASSERT_EQ(m_spSocket->SentFrames().size(), 1u);
    EXPECT_EQ(m_spSocket->SentFrames()[0], FrameOf(*request));

    COrluneLogCapture log;
    EXPECT_FALSE(m_spLink->Send(nullptr));
    EXPECT_EQ(log.Count("ERROR", "COrluneMCSUtils::SendPacket - invalid transport message."), 1u);
}

TEST_F(MCSConnection, AnUnopenedSocketMakesNoActiveLink) {
    m_spSocket->SetOpen(false);
    EXPECT_FALSE(m_spLink->IsOpen());
    EXPECT_FALSE(m_spLink->Send(std::make_shared<COrluneMessageUserIdRequest>()));
    EXPECT_EQ(m_spLink->GetIPAddress(true), 0u);
    auto empty = std::make_shared<COrluneMCSConnection>(m_spEvents, nullptr, false);
    EXPECT_FALSE(empty->IsOpen());
    EXPECT_FALSE(empty->m_bTopProvider);
    empty->Close();
}

TEST_F(MCSConnection, DestroyingTheLinkLeavesTheSocketOpen) {
    m_spLink.reset();
    EXPECT_TRUE(m_spSocket->IsOpen());
    EXPECT_EQ(m_spSocket->CloseCount(), 0u);
}

// A lower node that is leaving may have its goodbye overtaken by the top
// closing the link: the socket then refuses the send as an expected end,
// not as a fault.
TEST(MCSConnectionLeaving, AGoodbyeThatMeetsTheClosedSocketIsSaidAtInfo) {
    auto events = std::make_shared<COrluneTestMCSEvents>();
    auto socket = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eTCPConnection);
    ASSERT_TRUE(socket);
    auto link = std::make_shared<COrluneMCSConnection>(events, socket, false);
    COrluneLogCapture log;
    // The link still looks open to the node when it marks itself leaving;
    // the close comes between that look and the send.
    link->SetLeaving();
    socket->Close();
    const auto goodbye = std::make_shared<COrluneMemStorage>();
    const auto frame = FrameOf(COrluneMessageDomainDisconnect());
    ASSERT_TRUE(goodbye->WriteBytes(frame.data(), static_cast<std::uint32_t>(frame.size())));
    EXPECT_FALSE(socket->Send(goodbye));
    EXPECT_EQ(log.CountContaining("WARNING", "socket is closed"), 0u);
    EXPECT_EQ(log.CountContaining("INFO", "COrluneAsioTCPSocket::Send - socket is closed"), 1u);
}

// The mock socket reports a write inside Send; the sink may close the link
// from there, as a node does once its disconnect is written.
TEST(MCSConnectionReentry, TheSinkMayCloseTheLinkFromInsideItsReports) {
    auto events = std::make_shared<COrluneTestMCSEvents>();
    auto socket = COrluneSocketFactory::CreateSocket(orlune::eMockSocket, orlune::eMockConnection);
    ASSERT_TRUE(socket);
    auto link = std::make_shared<COrluneMCSConnection>(events, socket, false);
    socket->AdviseListener(link);
    events->SetOnSent([](const COrluneTestMCSEvents::Sent& sent) { sent.m_spConnection->Close(); });
    events->SetOnReceived(
        [](const COrluneTestMCSEvents::Received& received) { received.m_spConnection->Send(nullptr); });
    socket->Connect(0x0100007F, 1);
    ASSERT_EQ(events->m_vecConnected.size(), 1u);

    EXPECT_TRUE(link->Send(std::make_shared<COrluneMessageDomainDisconnect>()));
    ASSERT_EQ(events->m_vecSent.size(), 1u);
    EXPECT_EQ(events->m_vecSent[0].m_eType, orlune::eDomainDisconnect);
    EXPECT_FALSE(link->IsOpen());
    EXPECT_FALSE(socket->IsOpen());
    EXPECT_FALSE(link->Send(std::make_shared<COrluneMessageDomainDisconnect>()));

    // And close it from inside an error report.
    auto link2 = std::make_shared<COrluneMCSConnection>(events, socket, false);
    events->SetOnError([&link2](const std::shared_ptr<COrluneEventNetworkError>&) { link2->Close(); });
    socket->Connect(0x0100007F, 1);
    EXPECT_TRUE(link2->OnNetworkError(orlune::eReceive, orlune::eEOF, "End of file"));
    EXPECT_FALSE(link2->IsOpen());
}

}  // namespace
