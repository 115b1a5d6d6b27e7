#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "MessageTestSupport.h"
#include "OrluneLogCapture.h"
#include "OrluneMemStorage.h"
#include "OrluneMessageChannelAdmit.h"
#include "OrluneMessageChannelSend.h"
#include "OrluneMessageCommandConfirm.h"
#include "OrluneMessageDemoStart.h"
#include "OrluneMessageDemoStop.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageFileTransferStart.h"
#include "OrluneMessageShowcaseStart.h"
#include "OrluneMessageShowcaseStop.h"
#include "OrluneMessageStudentAnnounce.h"
#include "OrluneMessageStudentConnectRequest.h"
#include "OrluneMessageStudentData.h"
#include "OrluneMessageTeacherAnnounce.h"
#include "OrluneMessageTeacherConnectRequest.h"
#include "OrluneMessageTeacherLeaving.h"
#include "OrlunePacketParser.h"

namespace {

using orlune::test::MakeSampleMessage;
using orlune::test::SaveToBytes;

using MessagePtr = std::shared_ptr<COrluneMessageBase>;

const std::uint32_t kPeer = ::inet_addr("192.168.1.20");
const std::int64_t kNode = 0x0000123400005678LL;

template <class T>
T& As(const MessagePtr& message) {
    return dynamic_cast<T&>(*message);
}

// A channel-send message as the domain receives it: saved by the sender and
// rebuilt by the factory on the receiving link.
MessagePtr Envelope(const std::vector<std::uint8_t>& payload, std::uint16_t sender = 1002,
                    std::uint16_t channel = 1001) {
    COrluneMessageChannelSend send;
    send.m_nSendingNode = kNode;
    send.m_nDomain = 0x5250454D;
    send.m_nSenderId = sender;
    send.m_nChannelId = channel;
    if (!payload.empty()) {
        send.m_Data.WriteBytes(payload.data(), static_cast<std::uint32_t>(payload.size()));
    }
    const std::vector<std::uint8_t> wire = SaveToBytes(send);
    return COrluneMessageFactory::CreateMessage(wire, static_cast<std::uint32_t>(wire.size()));
}

MessagePtr ParseDatagram(const std::vector<std::uint8_t>& bytes) {
    MessagePtr message;
    if (!COrlunePacketParser::ParsePacket(message, kPeer, static_cast<std::uint32_t>(bytes.size()), bytes)) {
        return nullptr;
    }
    return message;
}

MessagePtr ParseEnvelope(const MessagePtr& envelope) {
    MessagePtr message;
    if (!COrlunePacketParser::ParsePacket(message, kPeer, envelope)) {
        return nullptr;
    }
    return message;
}

void SetSizeField(std::vector<std::uint8_t>& bytes, std::uint32_t size) {
    for (int i = 0; i < 4; ++i) {
        bytes[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    }
}

// Hostile shapes of one encoded message, each refused by both operations.
struct CBadBytes {
    const char* szName;
    std::vector<std::uint8_t> vecBytes;
};

std::vector<CBadBytes> BadShapesOf(const std::vector<std::uint8_t>& good) {
    std::vector<CBadBytes> cases;
    cases.push_back({"header only, cut", {good.begin(), good.begin() + 10}});
    cases.push_back({"last byte missing", {good.begin(), good.end() - 1}});

    auto claimsMore = good;
    SetSizeField(claimsMore, static_cast<std::uint32_t>(good.size() + 1));
    cases.push_back({"size field larger than the bytes", claimsMore});

    auto claimsHuge = good;
    SetSizeField(claimsHuge, 0xFFFFFFFFu);
    cases.push_back({"size field 4 GiB", claimsHuge});

    auto trailing = good;
    trailing.push_back(0xAB);
    cases.push_back({"a byte after the message", trailing});

    auto badMagic = good;
    badMagic[0] = 'X';
    cases.push_back({"wrong magic", badMagic});

    auto zeroSize = good;
    SetSizeField(zeroSize, 0);
    cases.push_back({"size field 0", zeroSize});

    auto unknownType = good;
    unknownType[8] = 150;
    cases.push_back({"unassigned type", unknownType});

    auto localEvent = good;
    localEvent[8] = 205;
    cases.push_back({"local event type", localEvent});

    // The body is cut but the header agrees with what is left.
    auto shortBody = std::vector<std::uint8_t>(good.begin(), good.end() - 1);
    SetSizeField(shortBody, static_cast<std::uint32_t>(shortBody.size()));
    cases.push_back({"body cut, size field adjusted", shortBody});
    return cases;
}

// ---- datagrams -------------------------------------------------------------

TEST(PacketParserDatagramTest, StudentAnnounceGetsTheSendersAddress) {
    const MessagePtr sample = MakeSampleMessage(orlune::eStudentAnnounce);
    const MessagePtr parsed = ParseDatagram(SaveToBytes(*sample));
    ASSERT_TRUE(parsed);
    auto& announce = As<COrluneMessageStudentAnnounce>(parsed);
    EXPECT_EQ(announce.m_nIPAddress, kPeer);
    EXPECT_EQ(announce.m_strMachineId, As<COrluneMessageStudentAnnounce>(sample).m_strMachineId);
}

TEST(PacketParserDatagramTest, OnlyDiscoveryRequestsAnnouncementsAndTheTeachersLeavingTakeTheAddress) {
    auto address = [](const MessagePtr& m) -> std::uint32_t {
        switch (m->GetMsgType()) {
            case orlune::eTeacherAnnounce:
                return As<COrluneMessageTeacherAnnounce>(m).m_nIPAddress;
            case orlune::eStudentAnnounce:
                return As<COrluneMessageStudentAnnounce>(m).m_nIPAddress;
            case orlune::eStudentConnectRequest:
                return As<COrluneMessageStudentConnectRequest>(m).m_nIPAddress;
            case orlune::eTeacherConnectRequest:
                return As<COrluneMessageTeacherConnectRequest>(m).m_nIPAddress;
            case orlune::eTeacherLeaving:
                return As<COrluneMessageTeacherLeaving>(m).m_nIPAddress;
            case orlune::eStudentData:
                return As<COrluneMessageStudentData>(m).m_nIPAddress;
            case orlune::eFileTransferStart:
                return As<COrluneMessageFileTransferStart>(m).m_nIPAddress;
            default:
                return 0;
        }
    };
    const struct {
        orlune::MessageType eType;
        bool bFilled;
    } cases[] = {
        {orlune::eTeacherAnnounce, true},       {orlune::eStudentAnnounce, true},
        {orlune::eStudentConnectRequest, true}, {orlune::eTeacherConnectRequest, true},
        {orlune::eTeacherLeaving, true},        {orlune::eStudentData, false},
        {orlune::eFileTransferStart, false},
    };
    for (const auto& c : cases) {
        const MessagePtr parsed = ParseDatagram(SaveToBytes(*MakeSampleMessage(c.eType)));
        ASSERT_TRUE(parsed) << c.eType;
        EXPECT_EQ(address(parsed), c.bFilled ? kPeer : 0u) << c.eType;
    }
}

// The teacher's leaving takes its sender's address in memory only.
TEST(PacketParserDatagramTest, LeavingAnnouncementsPassUnchanged) {
    for (auto type : {orlune::eTeacherLeaving, orlune::eStudentLeaving}) {
        const std::vector<std::uint8_t> bytes = SaveToBytes(*MakeSampleMessage(type));
        const MessagePtr parsed = ParseDatagram(bytes);
        ASSERT_TRUE(parsed) << type;
        EXPECT_EQ(SaveToBytes(*parsed), bytes) << type;
    }
}

TEST(PacketParserDatagramTest, RefusedBytesLeaveTheOutputAlone) {
    const std::vector<std::uint8_t> good = SaveToBytes(*MakeSampleMessage(orlune::eStudentAnnounce));
    const MessagePtr before = std::make_shared<COrluneMessageTeacherAnnounce>();
    for (const auto& c : BadShapesOf(good)) {
        MessagePtr message = before;
        EXPECT_FALSE(
            COrlunePacketParser::ParsePacket(message, kPeer, static_cast<std::uint32_t>(c.vecBytes.size()), c.vecBytes))
            << c.szName;
        EXPECT_EQ(message, before) << c.szName;
    }
}

TEST(PacketParserDatagramTest, LengthIsBoundedByTheBuffer) {
    std::vector<std::uint8_t> bytes = SaveToBytes(*MakeSampleMessage(orlune::eStudentAnnounce));
    const auto length = static_cast<std::uint32_t>(bytes.size());
    bytes.resize(bytes.size() - 1);
    MessagePtr message;
    EXPECT_FALSE(COrlunePacketParser::ParsePacket(message, kPeer, length, bytes));
    EXPECT_FALSE(message);
}

TEST(PacketParserDatagramTest, OnlyTheFirstLengthBytesCount) {
    // A receive buffer is larger than the datagram it holds.
    std::vector<std::uint8_t> bytes = SaveToBytes(*MakeSampleMessage(orlune::eTeacherAnnounce));
    const auto length = static_cast<std::uint32_t>(bytes.size());
    bytes.resize(65536, 0xEE);
    MessagePtr message;
    ASSERT_TRUE(COrlunePacketParser::ParsePacket(message, kPeer, length, bytes));
    EXPECT_EQ(message->GetMsgType(), orlune::eTeacherAnnounce);
}

// ---- channel-send envelopes --------------------------------------------------

TEST(PacketParserEnvelopeTest, RebuildsEveryWireMessage) {
    for (orlune::MessageType type : orlune::test::WireMessageTypes()) {
        const MessagePtr sample = MakeSampleMessage(type);
        if (type == orlune::eDemoStart) {
            // The one transmitted member the parser replaces.
            As<COrluneMessageDemoStart>(sample).m_nSenderIPAddress = kPeer;
        }
        const std::vector<std::uint8_t> bytes = SaveToBytes(*sample);
        const MessagePtr parsed = ParseEnvelope(Envelope(bytes));
        ASSERT_TRUE(parsed) << type;
        EXPECT_EQ(parsed->GetMsgType(), type);
        EXPECT_EQ(SaveToBytes(*parsed), bytes) << type;
    }
}

TEST(PacketParserEnvelopeTest, DemoStartTakesTheLinksAddressWhateverWasSent) {
    for (std::uint32_t sent : {0u, static_cast<std::uint32_t>(::inet_addr("10.9.8.7"))}) {
        COrluneMessageDemoStart start;
        start.m_nSenderIPAddress = sent;
        start.m_nSenderPort = 60003;
        start.m_nDemoId = 77;
        const MessagePtr parsed = ParseEnvelope(Envelope(SaveToBytes(start), 1001, 0x8000));
        ASSERT_TRUE(parsed);
        auto& demo = As<COrluneMessageDemoStart>(parsed);
        EXPECT_EQ(demo.m_nSenderIPAddress, kPeer);
        EXPECT_EQ(demo.m_nSenderId, 1001);
        EXPECT_EQ(demo.m_nDemoId, 77u);
        EXPECT_EQ(demo.m_nSenderPort, 60003);
    }
}

TEST(PacketParserEnvelopeTest, ShowcaseStartKeepsThePresentersAddress) {
    COrluneMessageShowcaseStart start;
    start.m_nIpAddress = ::inet_addr("10.0.0.5");
    start.m_nSourceMCSId = 1003;
    const MessagePtr parsed = ParseEnvelope(Envelope(SaveToBytes(start), 1001, 0x8002));
    ASSERT_TRUE(parsed);
    auto& showcase = As<COrluneMessageShowcaseStart>(parsed);
    EXPECT_EQ(showcase.m_nIpAddress, start.m_nIpAddress);
    EXPECT_EQ(showcase.m_nChannelId, 0x8002);
    EXPECT_EQ(showcase.m_nSourceMCSId, 1003);
}

TEST(PacketParserEnvelopeTest, StopsTakeTheChannel) {
    const MessagePtr demo = ParseEnvelope(Envelope(SaveToBytes(COrluneMessageDemoStop()), 1001, 0x8003));
    ASSERT_TRUE(demo);
    EXPECT_EQ(As<COrluneMessageDemoStop>(demo).m_nChannelId, 0x8003);
    const MessagePtr showcase = ParseEnvelope(Envelope(SaveToBytes(COrluneMessageShowcaseStop()), 1001, 0x8004));
    ASSERT_TRUE(showcase);
    EXPECT_EQ(As<COrluneMessageShowcaseStop>(showcase).m_nChannelId, 0x8004);
}

TEST(PacketParserEnvelopeTest, StudentDataAndFileTransferTakeTheLinksAddress) {
    const MessagePtr data = ParseEnvelope(Envelope(SaveToBytes(*MakeSampleMessage(orlune::eStudentData))));
    ASSERT_TRUE(data);
    EXPECT_EQ(As<COrluneMessageStudentData>(data).m_nIPAddress, kPeer);
    EXPECT_EQ(As<COrluneMessageStudentData>(data).m_strUsername, u"Ada Lovelace");
    const MessagePtr file = ParseEnvelope(Envelope(SaveToBytes(*MakeSampleMessage(orlune::eFileTransferStart))));
    ASSERT_TRUE(file);
    EXPECT_EQ(As<COrluneMessageFileTransferStart>(file).m_nIPAddress, kPeer);
}

TEST(PacketParserEnvelopeTest, CommandConfirmCarriesTheEnvelopesIds) {
    COrluneMessageCommandConfirm confirm;
    confirm.m_nCommandId = orlune::eChannelJoinResponse;
    const MessagePtr parsed = ParseEnvelope(Envelope(SaveToBytes(confirm), 1002, 0x8001));
    ASSERT_TRUE(parsed);
    auto& confirmed = As<COrluneMessageCommandConfirm>(parsed);
    EXPECT_EQ(confirmed.m_nSenderId, 1002);
    EXPECT_EQ(confirmed.m_nChannelId, 0x8001);
    EXPECT_EQ(confirmed.m_nSendingNode, kNode);
    EXPECT_EQ(confirmed.m_nCommandId, static_cast<std::uint32_t>(orlune::eChannelJoinResponse));
}

TEST(PacketParserEnvelopeTest, DatagramAddressesAreNotFilledFromAnEnvelope) {
    const MessagePtr parsed = ParseEnvelope(Envelope(SaveToBytes(*MakeSampleMessage(orlune::eStudentAnnounce))));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(As<COrluneMessageStudentAnnounce>(parsed).m_nIPAddress, 0u);
}

TEST(PacketParserEnvelopeTest, RefusesWhatIsNoChannelSend) {
    const MessagePtr before = std::make_shared<COrluneMessageTeacherAnnounce>();
    const MessagePtr admit = std::make_shared<COrluneMessageChannelAdmit>();
    for (const MessagePtr& envelope : {MessagePtr(), admit, Envelope({})}) {
        MessagePtr message = before;
        EXPECT_FALSE(COrlunePacketParser::ParsePacket(message, kPeer, envelope));
        EXPECT_EQ(message, before);
    }
}

TEST(PacketParserEnvelopeTest, RefusesTruncatedOrOversizedPayloads) {
    const std::vector<std::uint8_t> good = SaveToBytes(*MakeSampleMessage(orlune::eStudentData));
    const MessagePtr before = std::make_shared<COrluneMessageTeacherAnnounce>();
    for (const auto& c : BadShapesOf(good)) {
        const MessagePtr envelope = Envelope(c.vecBytes);
        ASSERT_TRUE(envelope) << c.szName;
        MessagePtr message = before;
        EXPECT_FALSE(COrlunePacketParser::ParsePacket(message, kPeer, envelope)) << c.szName;
        EXPECT_EQ(message, before) << c.szName;
    }
}

TEST(PacketParserEnvelopeTest, ANestedEnvelopeIsOnlyUnwrappedOnce) {
    const std::vector<std::uint8_t> inner = SaveToBytes(*MakeSampleMessage(orlune::eStudentData));
    COrluneMessageChannelSend nested;
    nested.m_Data.WriteBytes(inner.data(), static_cast<std::uint32_t>(inner.size()));
    const MessagePtr parsed = ParseEnvelope(Envelope(SaveToBytes(nested)));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->GetMsgType(), orlune::eChannelSend);
}

TEST(PacketParserEnvelopeTest, LogsASizeMismatch) {
    COrluneLogCapture capture;
    ASSERT_TRUE(capture.IsCapturing());
    std::vector<std::uint8_t> bytes = SaveToBytes(*MakeSampleMessage(orlune::eCommandConfirm));
    bytes.push_back(0);
    EXPECT_FALSE(ParseEnvelope(Envelope(bytes)));
    EXPECT_EQ(
        capture.Count("WARNING", "COrlunePacketParser::ParsePacket - message size " + std::to_string(bytes.size() - 1) +
                                     " does not match the " + std::to_string(bytes.size()) + " bytes received."),
        1u);
}

}  // namespace
