// Links whose far end stops reading, over loopback with the real sockets: a
// node that joined the top and reads nothing while it asks for answers, and
// a top that stops reading what its lower node sends. Either side closes
// the link before what waits for the peer passes 16 MiB, or once a write
// has waited out the link's time-out.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "MCSProviderFixture.h"
#include "OrluneEventNetworkError.h"
#include "OrluneLogCapture.h"
#include "OrluneMCSConnection.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneMessageChannelJoinRequest.h"
#include "OrluneMessageDataContainer.h"
#include "OrluneMessageDomainConnectResponse.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageUserIdRequest.h"
#include "OrluneMessageUserIdResponse.h"
#include "OrluneQueuedBytesBudget.h"
#include "OrluneTestFrames.h"
#include "OrluneTestTcpPeer.h"
#include "OrluneTestUdp.h"
#include "OrluneTestWait.h"

namespace {

using namespace orlune::test;
using Indications = COrluneTestIndicationSink::Indications;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Long enough that only the bound can close a link within a test.
constexpr std::uint32_t kLongTimeout = 600;
constexpr std::uint32_t kShortTimeout = 1;
constexpr int kStalledReceiveBuffer = 4096;
constexpr std::int64_t kStalledNode = 0x0000006600000066LL;
// Channel data of 1.5 MiB, eight of them: more than the system's buffers on
// loopback take from a peer that does not read, less than the bound.
constexpr std::uint32_t kLargeData = 3u << 19;
constexpr int kLargeSends = 8;

std::vector<std::shared_ptr<COrluneEventNetworkError>> ErrorsOf(const Indications& indications,
                                                                orlune::NetworkErrorCategory category) {
    std::vector<std::shared_ptr<COrluneEventNetworkError>> found;
    for (const auto& message : indications) {
        const auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(message);
        if (error && error->m_eErrorCategory == category) {
            found.push_back(error);
        }
    }
    return found;
}

std::shared_ptr<COrluneMessageDataContainer> LargeData() {
    auto container = std::make_shared<COrluneMessageDataContainer>();
    container->m_spData = std::make_shared<COrluneMemoryBuffer>();
    const std::vector<std::uint8_t> bytes(kLargeData, 0x5A);
    EXPECT_TRUE(container->m_spData->WriteBytes(bytes.data(), kLargeData));
    return container;
}

// The top, listening on loopback with the domain and its own user.
class CListeningTop {
public:
    explicit CListeningTop(std::uint32_t timeout) {
        for (int attempt = 0; attempt < 5 && !m_bStarted; ++attempt) {
            m_nPort = OrluneFreeTcpPort();
            m_bStarted = m_spController->Initialize(m_nPort, timeout);
            if (!m_bStarted) {
                m_spController->Uninitialize();
            }
        }
        std::uint16_t user = 0;
        m_bStarted = m_bStarted && m_spController->CreateDomain(kDomainId) &&
                     m_spController->AttachUser(kDomainId, user) && user == kTopUser;
    }

    ~CListeningTop() {
        m_spController->DetachUser(kDomainId, kTopUser);
        m_spController->DeleteDomain(kDomainId);
        m_spController->Uninitialize();
    }

    std::shared_ptr<COrluneTestIndicationSink> m_spSink = std::make_shared<COrluneTestIndicationSink>();
    std::shared_ptr<COrluneTestNodeController> m_spController =
        std::make_shared<COrluneTestNodeController>(m_spSink, true);
    std::uint16_t m_nPort = 0;
    bool m_bStarted = false;
};

// A host that joins the top's domain by hand, gets a user id, and from then
// on reads nothing, its receive buffer small.
class CStalledNode {
public:
    // From the loopback address from, when one is given, as node.
    bool Join(std::uint16_t port, const char* from = nullptr, std::int64_t node = kStalledNode) {
        if (!m_peer.ConnectTo(port, from) || !m_peer.Write(FrameOf(*DomainConnectRequest(node))) ||
            !std::dynamic_pointer_cast<COrluneMessageDomainConnectResponse>(Next())) {
            return false;
        }
        COrluneMessageUserIdRequest request;
        request.m_domain = kDomainId;
        request.m_requestingNode = node;
        m_nNode = node;
        const auto response =
            m_peer.Write(FrameOf(request)) ? std::dynamic_pointer_cast<COrluneMessageUserIdResponse>(Next()) : nullptr;
        m_nUser = response ? response->m_userId : 0;
        return m_nUser != 0;
    }

    // True once the top has closed the connection: a write fails.
    bool WriteFails(const std::vector<std::uint8_t>& bytes) { return !m_peer.Write(bytes, seconds(30)); }

    COrluneTestTcpPeer m_peer{kStalledReceiveBuffer};
    std::uint16_t m_nUser = 0;
    std::int64_t m_nNode = 0;

    // The next message from the top, or null.
    MessagePtr Next() {
        std::vector<std::uint8_t> frame;
        if (!m_peer.Read(11, frame, seconds(10))) {
            return nullptr;
        }
        const std::uint32_t size =
            frame[4] | (frame[5] << 8) | (frame[6] << 16) | (static_cast<std::uint32_t>(frame[7]) << 24);
        if (size < 11 || size > kLargeData + 4096 || (size > 11 && !m_peer.Read(size - 11, frame, seconds(10)))) {
            return nullptr;
        }
        return COrluneMessageFactory::CreateMessage(frame, static_cast<std::uint32_t>(frame.size()));
    }
};

// Whether the error was reported: in that user's name, unless user is
// kNoUser.
bool Reported(const Indications& indications, orlune::NetworkErrorCategory category, orlune::ErrorCode code,
              std::uint16_t user = kNoUser) {
    for (const auto& error : ErrorsOf(indications, category)) {
        if ((user == kNoUser || error->m_nGeneratorUserId == user) && error->m_nErrorCode == code) {
            return true;
        }
    }
    return false;
}

// The attack: join, stop reading, and ask to join a channel again and
// again, every answer a frame that the top keeps for it. Here the
// top has sent the node 12 MiB of data first, most of which waits for it,
// so that a few thousand answers pass the bound: the top closes the link
// then, long before any time-out, and forgets the node.
TEST(MCSStalledPeer, ATopClosesAJoinedNodeThatStopsReadingAtTheBound) {
    CListeningTop top(kLongTimeout);
    ASSERT_TRUE(top.m_bStarted);
    CStalledNode node;
    ASSERT_TRUE(node.Join(top.m_nPort));
    const auto data = LargeData();
    const std::int64_t topNode = top.m_spController->m_nNodeId;
    for (int i = 0; i < kLargeSends; ++i) {
        ASSERT_TRUE(
            top.m_spController->SendDataRequest(kDomainId, {0, node.m_nUser}, topNode, kTopUser, node.m_nUser, data));
    }

    COrluneMessageChannelJoinRequest join;
    join.m_nDomain = kDomainId;
    join.m_nNodeId = kStalledNode;
    join.m_nUserId = node.m_nUser;
    join.m_nChannelId = node.m_nUser;
    std::vector<std::uint8_t> requests;
    // 4 MiB more of answers is about 15,000 of them (each counted as what
    // it keeps: its few dozen bytes and the entry around them), after the
    // system's buffers took what they hold of the data; counted by the
    // bytes the answers send (about 30 each), or with a bound ten times as
    // high, these would never reach it.
    for (int i = 0; i < 48000; ++i) {
        Append(requests, FrameOf(join));
    }
    ASSERT_FALSE(node.WriteFails(requests));
    ASSERT_TRUE(top.m_spSink->WaitFor(
        [&](const Indications& indications) {
            return Reported(indications, orlune::eSend, orlune::eNoBufferSpace, node.m_nUser);
        },
        seconds(30)));
    EXPECT_TRUE(OrluneWaitUntil([&] { return !top.m_spController->IsOpen(kDomainId, {0, node.m_nUser}); }));
    // The top's close resets the connection (requests were left unread);
    // what the node writes until the reset arrives is taken by its system.
    const auto one = FrameOf(join);
    EXPECT_TRUE(OrluneWaitUntil([&] { return node.WriteFails(one); }, seconds(30))) << "the top closed the link";
    EXPECT_TRUE(ErrorsOf(top.m_spSink->Snapshot(), orlune::eSendTimedOut).empty());
}

// Join requests, each answered with a frame the top keeps for the node.
std::vector<std::uint8_t> JoinRequests(const CStalledNode& node, int count) {
    COrluneMessageChannelJoinRequest join;
    join.m_nDomain = kDomainId;
    join.m_nNodeId = node.m_nNode;
    join.m_nUserId = node.m_nUser;
    join.m_nChannelId = node.m_nUser;
    std::vector<std::uint8_t> requests;
    for (int i = 0; i < count; ++i) {
        Append(requests, FrameOf(join));
    }
    return requests;
}

// The attack from several links of one or two addresses: each joins, the
// top sends it data it never reads, and it floods join requests. However
// many links an address brings, what the top holds for all of them stays
// within one address's share of 16 MiB (each link alone may hold that
// much: four links of one address were 64 MiB), two addresses within
// 32 MiB; a student at another address meanwhile gets what the top sends
// it; and once the links are closed the top holds nothing for them.
class MCSStalledAddresses : public ::testing::TestWithParam<int> {};

TEST_P(MCSStalledAddresses, HoldNoMoreThanTheirSharesTogetherAndGiveItBackWhenClosed) {
    constexpr std::uint64_t kShare = 16u << 20;
    constexpr int kLinksPerAddress = 4;
    const int addresses = GetParam();
    CListeningTop top(kLongTimeout);
    ASSERT_TRUE(top.m_bStarted);
    const auto& budget = COrluneMCSConnection::GetLinksBudget();
    ASSERT_TRUE(OrluneWaitUntil([&] { return budget->GetHeld() == 0; }));
    budget->ResetPeak();
    const auto data = LargeData();
    const std::int64_t topNode = top.m_spController->m_nNodeId;

    std::vector<std::unique_ptr<CStalledNode>> nodes;
    for (int a = 0; a < addresses; ++a) {
        const std::string from = "127.0.0." + std::to_string(2 + a);
        for (int i = 0; i < kLinksPerAddress; ++i) {
            nodes.push_back(std::make_unique<CStalledNode>());
            ASSERT_TRUE(nodes.back()->Join(top.m_nPort, from.c_str(), kStalledNode + 1 + a * 100 + i));
        }
    }
    CStalledNode student;
    ASSERT_TRUE(student.Join(top.m_nPort, "127.0.0.9", kStalledNode + 999));

    std::set<std::uint16_t> refused;
    for (const auto& node : nodes) {
        bool taken = true;
        for (int i = 0; i < kLargeSends && taken; ++i) {
            taken = top.m_spController->SendDataRequest(kDomainId, {0, node->m_nUser}, topNode, kTopUser, node->m_nUser,
                                                        data);
        }
        if (!taken) {
            // The top failed the link and closes it.
            refused.insert(node->m_nUser);
            continue;
        }
        // The top may fail the link while these arrive.
        node->WriteFails(JoinRequests(*node, 20000));
    }
    // Each address's links fail at its share, long before their own bound:
    // a send is refused at once, or the link fails as the top's I/O finds
    // the share spent, which on a busy machine may come after the last send.
    const auto failedAddresses = [&](const Indications& indications) {
        int failed = 0;
        for (int a = 0; a < addresses; ++a) {
            for (int i = 0; i < kLinksPerAddress; ++i) {
                const std::uint16_t user = nodes[a * kLinksPerAddress + i]->m_nUser;
                if (refused.count(user) != 0 || Reported(indications, orlune::eSend, orlune::eNoBufferSpace, user)) {
                    ++failed;
                    break;
                }
            }
        }
        return failed;
    };
    EXPECT_TRUE(top.m_spSink->WaitFor(
        [&](const Indications& indications) { return failedAddresses(indications) == addresses; }, seconds(30)))
        << failedAddresses(top.m_spSink->Snapshot()) << " addresses had a link failed";
    EXPECT_LE(budget->GetPeak(), addresses * kShare);
    // The flood did fill a share. The addresses' links may fail one address
    // after the other, so what they held need not overlap.
    EXPECT_GT(budget->GetPeak(), kShare / 2);

    // The student elsewhere still gets what the top sends it.
    ASSERT_TRUE(
        top.m_spController->SendDataRequest(kDomainId, {0, student.m_nUser}, topNode, kTopUser, student.m_nUser, data));
    EXPECT_TRUE(student.Next()) << "the student's data arrived";

    nodes.clear();
    // The student read all it was sent.
    EXPECT_TRUE(OrluneWaitUntil([&] { return budget->GetHeld() == 0; }, seconds(30)))
        << budget->GetHeld() << " bytes still held";
    EXPECT_EQ(budget->GetAddressCount(), 0u);
    RecordProperty("peak_queued_bytes", std::to_string(budget->GetPeak()));
}

INSTANTIATE_TEST_SUITE_P(Flood, MCSStalledAddresses, ::testing::Values(1, 2),
                         [](const auto& info) { return std::to_string(info.param) + "Addresses"; });

// A joined node that reads nothing while the top sends it data: the write
// that waits out the link's time-out closes the link, below the bound.
TEST(MCSStalledPeer, ATopClosesAJoinedNodeWhoseWriteTimesOut) {
    COrluneLogCapture log;
    CListeningTop top(kShortTimeout);
    ASSERT_TRUE(top.m_bStarted);
    CStalledNode node;
    ASSERT_TRUE(node.Join(top.m_nPort));
    const auto data = LargeData();
    const std::int64_t topNode = top.m_spController->m_nNodeId;
    // On a slow machine the time-out may close the link before the last
    // of these is made.
    for (int i = 0; i < kLargeSends; ++i) {
        if (!top.m_spController->SendDataRequest(kDomainId, {0, node.m_nUser}, topNode, kTopUser, node.m_nUser, data)) {
            break;
        }
    }
    ASSERT_TRUE(top.m_spSink->WaitFor(
        [&](const Indications& indications) {
            return Reported(indications, orlune::eSendTimedOut, orlune::eSuccess, node.m_nUser);
        },
        seconds(30)));
    EXPECT_TRUE(OrluneWaitUntil([&] { return !top.m_spController->IsOpen(kDomainId, {0, node.m_nUser}); }));
    std::vector<std::uint8_t> rest;
    EXPECT_TRUE(node.m_peer.ReadToEnd(rest, seconds(30))) << "the top closed the link";
    // Closed for the time-out itself, not for a later failure of the system.
    EXPECT_EQ(log.CountContaining(
                  "INFO", "user " + std::to_string(node.m_nUser) + " after NetworkErrorCategory::eSendTimedOut."),
              1u);
}

// The student's side: a lower node whose top accepted the link and then
// reads nothing.
class MCSStalledTop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_spLower->Initialize(0, m_nTimeout));
        ASSERT_TRUE(m_spLower->CreateDomain(kDomainId));
        ASSERT_TRUE(m_spLower->ConnectProvider(kDomainId, OrluneLoopbackIp(), m_top.Port(), m_nTimeout));
        ASSERT_TRUE(m_top.Accept());
        ASSERT_TRUE(OrluneWaitUntil([&] { return m_spLower->GetNotAssignedCount() == 0; }));
    }

    void TearDown() override {
        m_spLower->DeleteDomain(kDomainId);
        m_spLower->Uninitialize();
    }

    bool SendUp(const std::shared_ptr<COrluneMessageBase>& message) {
        const std::int64_t node = m_spLower->m_nNodeId;
        return m_spLower->SendDataRequest(kDomainId, {node, kNoUser}, node, 1002, kTopUser, message);
    }

    std::uint32_t m_nTimeout = kLongTimeout;
    COrluneTestTcpPeer m_top{kStalledReceiveBuffer};
    std::shared_ptr<COrluneTestIndicationSink> m_spSink = std::make_shared<COrluneTestIndicationSink>();
    std::shared_ptr<COrluneTestNodeController> m_spLower = std::make_shared<COrluneTestNodeController>(m_spSink, false);
};

// A top that reads nothing while the student sends: the student's link
// fails at the bound and is closed, and later sends find no link.
TEST_F(MCSStalledTop, AStudentClosesItsLinkToATopThatStopsReadingAtTheBound) {
    const auto data = LargeData();
    // 16 MiB is about eleven of these; many more go past it.
    constexpr int kMostSends = 40;
    int sent = 0;
    while (sent < kMostSends && SendUp(data)) {
        ++sent;
    }
    EXPECT_LT(sent, kMostSends);
    ASSERT_TRUE(m_spSink->WaitFor(
        [](const Indications& indications) { return Reported(indications, orlune::eSend, orlune::eNoBufferSpace); }));
    std::vector<std::uint8_t> rest;
    EXPECT_TRUE(m_top.ReadToEnd(rest, seconds(30))) << "the student closed the link";
    EXPECT_FALSE(SendUp(data));
}

class MCSStalledTopShort : public MCSStalledTop {
public:
    MCSStalledTopShort() { m_nTimeout = kShortTimeout; }
};

// Below the bound, a write that waits out the time-out closes the link.
TEST_F(MCSStalledTopShort, AStudentClosesItsLinkWhenAWriteToItsTopTimesOut) {
    COrluneLogCapture log;
    const auto data = LargeData();
    // On a slow machine the time-out may close the link before the last
    // of these is made.
    for (int i = 0; i < kLargeSends && SendUp(data); ++i) {
    }
    ASSERT_TRUE(m_spSink->WaitFor(
        [](const Indications& indications) { return Reported(indications, orlune::eSendTimedOut, orlune::eSuccess); },
        seconds(30)));
    std::vector<std::uint8_t> rest;
    EXPECT_TRUE(m_top.ReadToEnd(rest, seconds(30))) << "the student closed the link";
    EXPECT_FALSE(SendUp(data));
    EXPECT_EQ(log.CountContaining("INFO", " after NetworkErrorCategory::eSendTimedOut."), 1u);
}

}  // namespace
