// The node controller on links with recording sockets: the node id, the
// domain-connect exchange on both sides, its refusals, and the disconnect.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MCSProviderFixture.h"
#include "OrluneEventGlobal.h"
#include "OrluneEventNetworkError.h"
#include "OrluneLogCapture.h"
#include "OrluneMessageDomainConnectResponse.h"
#include "OrluneMessageDomainDisconnect.h"
#include "OrluneMessageListNodes.h"

namespace {

using namespace orlune::test;

constexpr std::int64_t kCallingStudentNode = 0x0000123400000042LL;
constexpr std::uint16_t kCallingStudentUser = 1002;

TEST(MCSNodeId, ProcessIdAboveAFullWordOfRandomBits) {
    struct Case {
        std::uint32_t m_nProcess;
        std::uint32_t m_nRandom;
        std::int64_t m_nNode;
    };
    const Case cases[] = {
        {1, 0, 0x0000000100000000LL},
        {0x1234, 0xFFFFFFFF, 0x00001234FFFFFFFFLL},
        {0x7FFFFFFF, 0x80000000, 0x7FFFFFFF80000000LL},
        {4194304, 1, 0x0040000000000001LL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(COrluneMCSNodeController::MakeNodeId(c.m_nProcess, c.m_nRandom), c.m_nNode);
    }
}

TEST(MCSNodeId, EveryInitializeMakesANewIdOfThisProcess) {
    auto sink = std::make_shared<COrluneTestIndicationSink>();
    auto lower = std::make_shared<COrluneMCSNodeController>(sink, false);
    EXPECT_EQ(lower->m_nNodeId, 0);
    // A lower node listens on nothing, whatever the port.
    ASSERT_TRUE(lower->Initialize(0, 10));
    const std::int64_t first = lower->m_nNodeId;
    ASSERT_TRUE(lower->Initialize(0, 10));
    const std::int64_t second = lower->m_nNodeId;
    const auto processId = static_cast<std::uint32_t>(::getpid());
    EXPECT_EQ(lower->m_nProcessId, processId);
    EXPECT_EQ(static_cast<std::uint64_t>(first) >> 32, processId);
    EXPECT_EQ(static_cast<std::uint64_t>(second) >> 32, processId);
    // Within the same second, as students started together would be.
    EXPECT_NE(first, second);
    EXPECT_TRUE(lower->Uninitialize());
    EXPECT_EQ(lower->m_nNodeId, 0);
    EXPECT_EQ(lower->m_nProcessId, 0u);
}

TEST_F(MCSProviderTest, ALowerNodeRegistersItsLinkAndAsksToConnect) {
    auto lower = MakeController(false);
    auto link = JoinLower(*lower);
    EXPECT_EQ(lower->GetNotAssignedCount(), 0u);
    EXPECT_EQ(link.m_spLink->m_nNodeId, kLowerNode);
    EXPECT_EQ(link.m_spLink->m_nUserId, 0);
    EXPECT_TRUE(lower->IsOpen(kDomainId, {kLowerNode, kNoUser}));
    const auto request = link.SentOnly<COrluneMessageDomainConnectRequest>();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->m_calling_node, kLowerNode);
    EXPECT_EQ(request->m_calling_domain, kDomainId);
    EXPECT_EQ(request->m_called_domain, kDomainId);
    EXPECT_EQ(request->m_up_connection, 1);
    EXPECT_EQ(request->m_segmentation, 0xC0);
    EXPECT_EQ(request->m_maximum_channels + request->m_maximum_users + request->m_maximum_tokens +
                  request->m_number_of_priorities + request->m_maximum_domain_height + request->m_protocol_version,
              0);
    EXPECT_EQ(request->m_minimum_throughput + request->m_maximum_pdu_size, 0u);
    EXPECT_EQ(request->m_result, 0);
}

TEST_F(MCSProviderTest, TheTopTakesTheLinkIntoTheDomainAndAnswers) {
    auto top = MakeController(true);
    COrluneMessageDomainConnectRequest request;
    request.m_calling_node = kCallingStudentNode;
    request.m_calling_domain = kDomainId;
    request.m_called_domain = 0x11;
    request.m_up_connection = 1;
    request.m_segmentation = 0xC0;
    request.m_maximum_users = 9;
    auto link = NewLink(*top, 1);
    top->OnReceivedEvent(link.m_spLink, OverTheWire(request));

    EXPECT_EQ(top->GetNotAssignedCount(), 0u);
    EXPECT_EQ(link.m_spLink->m_nDomainId, kDomainId);
    EXPECT_EQ(link.m_spLink->m_nNodeId, kCallingStudentNode);
    EXPECT_EQ(link.m_spLink->m_nUserId, 1002);
    EXPECT_TRUE(m_spSink->Snapshot().empty()) << "a domain-connect request raises nothing";
    const auto response = link.SentOnly<COrluneMessageDomainConnectResponse>();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->m_calling_node, kTopNode);
    EXPECT_EQ(response->m_calling_domain, 0x11u);
    EXPECT_EQ(response->m_called_domain, kDomainId);
    EXPECT_EQ(response->m_up_connection, 1);
    EXPECT_EQ(response->m_segmentation, 0xC0);
    EXPECT_EQ(response->m_maximum_users, 0);
    EXPECT_EQ(response->m_result, 0);

    auto second = JoinTop(*top, kCallingStudentNode + 1);
    EXPECT_EQ(second.m_spLink->m_nUserId, 1003);
}

TEST_F(MCSProviderTest, ANodeThatConnectsAgainKeepsItsUserIdOnTheNewLink) {
    auto top = MakeController(true);
    auto old = JoinTop(*top, kCallingStudentNode);
    JoinTop(*top, kCallingStudentNode + 1);
    auto renewed = JoinTop(*top, kCallingStudentNode);
    EXPECT_EQ(renewed.m_spLink->m_nUserId, 1002);
    EXPECT_GT(old.m_spSocket->CloseCount(), 0u);
    EXPECT_TRUE(As<COrluneMessageDomainConnectResponse>(renewed.Sent().front()));
}

// Another computer naming a connected node's id would take over its link
// and user id: the new link is closed unanswered and the node keeps its own.
TEST_F(MCSProviderTest, ANodeIdNamedFromAnotherAddressIsRefused) {
    auto top = MakeController(true);
    auto node = JoinTop(*top, kCallingStudentNode);
    auto impostor = NewLink(*top, kCallingStudentNode + 1);
    ASSERT_NE(impostor.m_spLink->GetIPAddress(true), node.m_spLink->GetIPAddress(true));

    COrluneLogCapture log;
    top->OnReceivedEvent(impostor.m_spLink, DomainConnectRequest(kCallingStudentNode));

    EXPECT_TRUE(impostor.Sent().empty());
    EXPECT_GT(impostor.m_spSocket->CloseCount(), 0u);
    EXPECT_FALSE(top->IsNotAssignedConnection(impostor.m_spLink));
    EXPECT_EQ(log.Count("WARNING", "COrluneMCSConnectionManager::InitializeConnection - node " +
                                       std::to_string(kCallingStudentNode) +
                                       " is connected from another address, the new connection is refused."),
              1u);
    EXPECT_EQ(log.Count("WARNING", "COrluneMCSNodeController::OnDomainConnectRequest - the domain refused node " +
                                       std::to_string(kCallingStudentNode) + ", connection closed."),
              1u);
    EXPECT_EQ(node.m_spSocket->CloseCount(), 0u);
    EXPECT_EQ(node.m_spLink->m_nNodeId, kCallingStudentNode);
    EXPECT_EQ(node.m_spLink->m_nUserId, 1002);
    EXPECT_TRUE(top->IsOpen(kDomainId, {kCallingStudentNode, kNoUser}));
    EXPECT_TRUE(m_spSink->Snapshot().empty());
}

// A request the top must not take: the link is closed and nothing answers.
struct RefusalCase {
    const char* m_pName;
    std::int64_t m_nNode;
    std::uint32_t m_nDomain;
    bool m_bAlreadyAssigned;
};

class MCSDomainConnectRefusalTest : public MCSProviderTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MCSDomainConnectRefusalTest, ClosesTheLinkUnanswered) {
    const RefusalCase& c = GetParam();
    auto top = MakeController(true);
    TestLink link = c.m_bAlreadyAssigned ? JoinTop(*top, kCallingStudentNode) : NewLink(*top, 1);
    const auto sentBefore = link.Sent().size();

    COrluneLogCapture log;
    top->OnReceivedEvent(link.m_spLink, DomainConnectRequest(c.m_nNode, c.m_nDomain));

    EXPECT_EQ(link.Sent().size(), sentBefore) << "no answer";
    EXPECT_GT(link.m_spSocket->CloseCount(), 0u);
    EXPECT_FALSE(top->IsNotAssignedConnection(link.m_spLink));
    EXPECT_EQ(log.CountContaining("WARNING", "COrluneMCSNodeController::OnDomainConnectRequest - "), 1u);
    // Neither the claimed node nor the earlier registration is left.
    EXPECT_FALSE(top->IsOpen(kDomainId, {c.m_nNode == 0 ? kCallingStudentNode : c.m_nNode, kNoUser}));
    EXPECT_FALSE(top->IsOpen(kDomainId, {kCallingStudentNode, kNoUser}));
    EXPECT_TRUE(m_spSink->Snapshot().empty());
}

const RefusalCase kRefusalCases[] = {
    {"UnknownDomain", kCallingStudentNode, 0x1234, false},
    {"NodeIdZero", 0, kDomainId, false},
    {"SecondRequestOnAnAssignedLink", kCallingStudentNode + 1, kDomainId, true},
    {"SecondRequestUnderTheSameNode", kCallingStudentNode, kDomainId, true},
};

INSTANTIATE_TEST_SUITE_P(Requests, MCSDomainConnectRefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.m_pName); });

TEST_F(MCSProviderTest, ALinkThisProviderNeverMadeIsNotTaken) {
    auto top = MakeController(true);
    auto socket = std::make_shared<COrluneTestRecordingSocket>();
    auto stranger = std::make_shared<COrluneMCSConnection>(top, socket, true);
    top->OnReceivedEvent(stranger, DomainConnectRequest(kCallingStudentNode));
    EXPECT_TRUE(socket->SentFrames().empty());
    EXPECT_GT(socket->CloseCount(), 0u);
    COrluneLogCapture quiet;
    EXPECT_FALSE(top->IsOpen(kDomainId, {kCallingStudentNode, kNoUser}));
}

TEST_F(MCSProviderTest, EachSideDropsTheOthersDomainConnectMessage) {
    auto lower = MakeController(false);
    auto lowerLink = JoinLower(*lower);
    auto top = MakeController(true);
    auto topLink = JoinTop(*top, kCallingStudentNode);

    COrluneLogCapture log;
    lower->OnReceivedEvent(lowerLink.m_spLink, DomainConnectRequest(kTopNode));
    COrluneMessageDomainConnectResponse response;
    response.m_calling_node = kLowerNode;
    response.m_called_domain = kDomainId;
    top->OnReceivedEvent(topLink.m_spLink, OverTheWire(response));

    EXPECT_EQ(lowerLink.Sent().size(), 1u) << "only its own request";
    EXPECT_EQ(topLink.Sent().size(), 1u) << "only its own response";
    EXPECT_TRUE(m_spSink->Snapshot().empty());
    EXPECT_EQ(log.CountContaining("WARNING", "COrluneMCSNodeController::OnReceivedEvent - message type 10"), 1u);
    EXPECT_EQ(log.CountContaining("WARNING", "COrluneMCSNodeController::OnReceivedEvent - message type 11"), 1u);
    EXPECT_EQ(lowerLink.m_spSocket->CloseCount() + topLink.m_spSocket->CloseCount(), 0u);
}

TEST_F(MCSProviderTest, ALowerNodeListsItselfBeforeItRaisesTheResponse) {
    auto lower = MakeController(false);
    auto link = JoinLower(*lower);
    std::size_t sentAtIndication = 0;
    m_spSink->SetOnIndication([&](const MessagePtr&) { sentAtIndication = link.Sent().size(); });
    COrluneMessageDomainConnectResponse response;
    response.m_calling_node = kTopNode;
    response.m_calling_domain = kDomainId;
    response.m_called_domain = kDomainId;
    lower->OnReceivedEvent(link.m_spLink, OverTheWire(response));

    const auto sent = link.Sent();
    ASSERT_EQ(sent.size(), 2u);
    const auto list = As<COrluneMessageListNodes>(sent.back());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->m_domain, kDomainId);
    EXPECT_EQ(list->m_vecIds, std::vector<std::uint64_t>{static_cast<std::uint64_t>(kLowerNode)});
    EXPECT_EQ(sentAtIndication, 2u);
    const auto indications = m_spSink->Snapshot();
    ASSERT_EQ(indications.size(), 1u);
    const auto raised = As<COrluneMessageDomainConnectResponse>(indications.front());
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->m_calling_node, kTopNode);
}

TEST_F(MCSProviderTest, AWrittenDisconnectClosesOnlyALowerNodesLink) {
    auto lower = MakeController(false);
    auto lowerLink = JoinLower(*lower);
    auto top = MakeController(true);
    auto topLink = JoinTop(*top, kCallingStudentNode);

    for (const auto type : {orlune::eDomainConnectRequest, orlune::eDomainConnectResponse, orlune::eChannelSend}) {
        lower->OnSentEvent(lowerLink.m_spLink, type);
    }
    top->OnSentEvent(topLink.m_spLink, orlune::eDomainDisconnect);
    EXPECT_TRUE(m_spSink->Snapshot().empty());
    EXPECT_EQ(topLink.m_spSocket->CloseCount() + lowerLink.m_spSocket->CloseCount(), 0u);
    EXPECT_TRUE(top->IsOpen(kDomainId, {kCallingStudentNode, kNoUser}));

    lower->OnSentEvent(lowerLink.m_spLink, orlune::eDomainDisconnect);
    EXPECT_GT(lowerLink.m_spSocket->CloseCount(), 0u);
    {
        COrluneLogCapture quiet;
        EXPECT_FALSE(lower->IsOpen(kDomainId, {kLowerNode, kNoUser}));
    }
    const auto indications = m_spSink->Snapshot();
    ASSERT_EQ(indications.size(), 1u);
    const auto closed = As<COrluneEventGlobal>(indications.front());
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->nType, 1u);
    EXPECT_FALSE(closed->m_spMessage);
}

TEST_F(MCSProviderTest, CloseAfterDisconnectNeedsALink) {
    auto lower = MakeController(false);
    COrluneLogCapture log;
    EXPECT_FALSE(lower->DoCloseConnection(nullptr));
    EXPECT_EQ(log.Count("ERROR", "COrluneMCSNodeController::DoCloseConnection - null connection."), 1u);
}

TEST_F(MCSProviderTest, DisconnectProviderSendsOnTheUsersLinkAndClosesNothing) {
    auto top = MakeController(true);
    JoinTop(*top, kCallingStudentNode);
    auto dismissed = JoinTop(*top, kCallingStudentNode + 1);
    ASSERT_TRUE(top->DisconnectProvider(kDomainId, 1003, orlune::eMCSResultDismissedReserved));
    const auto disconnect = As<COrluneMessageDomainDisconnect>(dismissed.Sent().back());
    ASSERT_TRUE(disconnect);
    EXPECT_EQ(disconnect->m_nCallingNode, kTopNode);
    EXPECT_EQ(disconnect->m_nCallingDomain, kDomainId);
    EXPECT_EQ(static_cast<std::uint32_t>(disconnect->m_nReason), 0xC065007Bu);
    EXPECT_EQ(dismissed.m_spSocket->CloseCount(), 0u);
    COrluneLogCapture quiet;
    EXPECT_FALSE(top->DisconnectProvider(kDomainId, 1004, orlune::eMCSResultDisconnected)) << "no such user";
}

// The ways a lower node's link ends, as its socket reports them: its write
// done, the top's close read, or a write that close cut. The I/O threads
// may report them in any order.
enum class LinkEnd { eWritten, eReadClosed, eWriteCut };

struct LinkEndCase {
    const char* m_pName;
    // The node sent its own disconnect before the link ended.
    bool m_bLeaving;
    std::vector<LinkEnd> m_vecEnds;
    // The one indication the owner gets.
    orlune::MessageType m_eReported;
};

class MCSLowerNodeEndTest : public MCSProviderTest, public ::testing::WithParamInterface<LinkEndCase> {};

TEST_P(MCSLowerNodeEndTest, TheOwnerHearsOfTheEndOnce) {
    const LinkEndCase& c = GetParam();
    auto lower = MakeController(false);
    auto link = JoinLower(*lower);
    link.m_spLink->m_nUserId = kCallingStudentUser;
    if (c.m_bLeaving) {
        ASSERT_TRUE(lower->DisconnectProvider(kDomainId, kCallingStudentUser, orlune::eMCSResultDisconnected));
        ASSERT_TRUE(As<COrluneMessageDomainDisconnect>(link.Sent().back()));
        EXPECT_EQ(link.m_spSocket->CloseCount(), 0u) << "open until it ends";
    }
    for (const LinkEnd end : c.m_vecEnds) {
        switch (end) {
            case LinkEnd::eWritten:
                lower->OnSentEvent(link.m_spLink, orlune::eDomainDisconnect);
                break;
            case LinkEnd::eReadClosed:
                link.m_spLink->OnNetworkError(orlune::eReceiveCompletion, orlune::eEOF, "End of file");
                break;
            case LinkEnd::eWriteCut:
                link.m_spLink->OnNetworkError(orlune::eSend, orlune::eConnectionReset, "Connection reset by peer");
                break;
        }
    }

    const auto indications = m_spSink->Snapshot();
    ASSERT_EQ(indications.size(), 1u);
    EXPECT_EQ(indications.front()->GetMsgType(), c.m_eReported);
    if (const auto closed = As<COrluneEventGlobal>(indications.front())) {
        EXPECT_EQ(closed->nType, 1u);
        EXPECT_FALSE(closed->m_spMessage);
    }
    EXPECT_GT(link.m_spSocket->CloseCount(), 0u);
    COrluneLogCapture quiet;
    EXPECT_FALSE(lower->IsOpen(kDomainId, {kLowerNode, kNoUser}));
}

const LinkEndCase kLinkEndCases[] = {
    {"WrittenFirst", true, {LinkEnd::eWritten, LinkEnd::eReadClosed}, orlune::eEventGlobal},
    // The top had the disconnect and closed before the node heard that
    // its write was done.
    {"TopClosedBeforeTheWriteWasReported", true, {LinkEnd::eReadClosed, LinkEnd::eWritten}, orlune::eEventGlobal},
    {"TopClosedAndCutTheWrite", true, {LinkEnd::eReadClosed, LinkEnd::eWriteCut}, orlune::eEventGlobal},
    {"WriteCutFirst", true, {LinkEnd::eWriteCut, LinkEnd::eReadClosed, LinkEnd::eWritten}, orlune::eEventGlobal},
    // Without its own disconnect the node's link failed.
    {"TopClosedAStayingNode", false, {LinkEnd::eReadClosed}, orlune::eEventNetworkError},
    {"WriteCutOfAStayingNode", false, {LinkEnd::eWriteCut}, orlune::eEventNetworkError},
};

INSTANTIATE_TEST_SUITE_P(Orders, MCSLowerNodeEndTest, ::testing::ValuesIn(kLinkEndCases),
                         [](const auto& info) { return std::string(info.param.m_pName); });

// What a lower node writes in the log when its own leave meets a link the
// top has closed (a class that stopped or changed): the close was read and
// the link dropped before the node's queue came to its goodbye.
class MCSLeaveAfterTheTopsCloseTest : public MCSProviderTest {
protected:
    void SetUp() override {
        m_spLower = MakeController(false);
        m_link = JoinLower(*m_spLower);
        m_link.m_spLink->m_nUserId = kCallingStudentUser;
        m_link.m_spLink->OnNetworkError(orlune::eReceiveCompletion, orlune::eEOF, "End of file");
        ASSERT_GT(m_link.m_spSocket->CloseCount(), 0u);
        m_nSentBefore = m_link.Sent().size();
    }

    // The lines of the capture above DEBUG, as "SEVERITY text".
    static std::vector<std::string> Lines(COrluneLogCapture& log) {
        std::vector<std::string> lines;
        for (const auto& record : log.Records()) {
            if (record.strSeverity != "DEBUG") {
                lines.push_back(record.strSeverity + " " + record.strText);
            }
        }
        return lines;
    }

    std::shared_ptr<COrluneTestNodeController> m_spLower;
    TestLink m_link;
    std::size_t m_nSentBefore = 0;
};

TEST_F(MCSLeaveAfterTheTopsCloseTest, TheDisconnectIsNotSentAndOneInfoLineSaysWhy) {
    COrluneLogCapture log;
    ASSERT_TRUE(log.IsCapturing());
    EXPECT_FALSE(m_spLower->DisconnectProvider(kDomainId, kCallingStudentUser, orlune::eMCSResultDisconnected));
    EXPECT_EQ(m_link.Sent().size(), m_nSentBefore);
    EXPECT_EQ(Lines(log), std::vector<std::string>{"INFO COrluneMCSNodeController::DisconnectProvider - the link to "
                                                   "the top is closed already; no disconnect to send."});
}

// The node's domain ended as well (its class is over on this side too):
// still nobody to say goodbye to, and no fault.
TEST_F(MCSLeaveAfterTheTopsCloseTest, AfterTheDomainEndedTheDisconnectIsNotSentAndOneInfoLineSaysWhy) {
    ASSERT_TRUE(m_spLower->DeleteDomain(kDomainId));
    COrluneLogCapture log;
    ASSERT_TRUE(log.IsCapturing());
    EXPECT_FALSE(m_spLower->DisconnectProvider(kDomainId, kCallingStudentUser, orlune::eMCSResultDisconnected));
    EXPECT_EQ(m_link.Sent().size(), m_nSentBefore);
    EXPECT_EQ(Lines(log), std::vector<std::string>{"INFO COrluneMCSNodeController::DisconnectProvider - the link to "
                                                   "the top is closed already; no disconnect to send."});
}

TEST_F(MCSLeaveAfterTheTopsCloseTest, TheDetachIndicationIsNotSentAndNoErrorIsWritten) {
    const std::string node = std::to_string(kLowerNode);
    COrluneLogCapture log;
    ASSERT_TRUE(log.IsCapturing());
    EXPECT_FALSE(m_spLower->DetachUserIndication(kDomainId, kCallingStudentUser, kLowerNode));
    EXPECT_EQ(m_link.Sent().size(), m_nSentBefore);
    EXPECT_EQ(Lines(log), (std::vector<std::string>{
                              "INFO COrluneMCSConnectionManager::Send - the link of node " + node + " closed already.",
                              "INFO COrluneMCSProvider::DetachUserIndication - the link of node " + node +
                                  " closed already; no detach indication sent.",
                          }));
}

// The node's sends after the top's close are told from sends to a node that
// never had a link here, which stay a fault.
TEST_F(MCSLeaveAfterTheTopsCloseTest, ASendToTheClosedLinkIsInfoAndToANodeNeverKnownAnError) {
    const std::int64_t stranger = kLowerNode + 1;
    COrluneLogCapture log;
    ASSERT_TRUE(log.IsCapturing());
    EXPECT_FALSE(m_spLower->SendDataRequest(kDomainId, {kLowerNode, kNoUser}, kLowerNode, kCallingStudentUser,
                                            kCallingStudentUser, std::make_shared<COrluneMessageListNodes>()));
    EXPECT_FALSE(m_spLower->SendDataRequest(kDomainId, {stranger, kNoUser}, kLowerNode, kCallingStudentUser,
                                            kCallingStudentUser, std::make_shared<COrluneMessageListNodes>()));
    EXPECT_EQ(m_link.Sent().size(), m_nSentBefore);
    EXPECT_EQ(Lines(log), (std::vector<std::string>{
                              "INFO COrluneMCSConnectionManager::Send - the link of node " +
                                  std::to_string(kLowerNode) + " closed already.",
                              "ERROR COrluneMCSConnectionManager::Send - invalid connection.",
                          }));
}

// The node left its domain (its class ended) while its written disconnect
// was still to be reported: the report closes the link without a fault.
TEST_F(MCSProviderTest, AWrittenDisconnectReportedAfterTheDomainEndedClosesQuietly) {
    auto lower = MakeController(false);
    auto link = JoinLower(*lower);
    link.m_spLink->m_nUserId = kCallingStudentUser;
    ASSERT_TRUE(lower->DisconnectProvider(kDomainId, kCallingStudentUser, orlune::eMCSResultDisconnected));
    ASSERT_TRUE(lower->DeleteDomain(kDomainId));
    COrluneLogCapture log;
    ASSERT_TRUE(log.IsCapturing());
    EXPECT_TRUE(lower->DoCloseConnection(link.m_spLink));
    EXPECT_GT(link.m_spSocket->CloseCount(), 0u);
    const auto indications = m_spSink->Snapshot();
    ASSERT_EQ(indications.size(), 1u);
    const auto closed = As<COrluneEventGlobal>(indications.front());
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->nType, 1u);
    EXPECT_EQ(log.CountContaining("ERROR", ""), 0u);
    EXPECT_EQ(log.CountContaining("WARNING", ""), 0u);
}

// A socket may report a write before Send returns: a DisconnectProvider
// whose disconnect was written that early leaves nothing to wait for.
TEST_F(MCSProviderTest, TheTopWaitsOnlyForDisconnectsNotYetWritten) {
    COrluneMCSNodeController::Limits limits;
    limits.m_dismissGrace = std::chrono::hours(1);
    auto top = MakeController(true, limits);
    auto early = JoinTop(*top, kCallingStudentNode);
    auto late = JoinTop(*top, kCallingStudentNode + 1);
    early.m_spSocket->SetReportWrites(true);

    ASSERT_TRUE(top->DisconnectProvider(kDomainId, kCallingStudentUser, orlune::eMCSResultDismissedReserved));
    EXPECT_TRUE(top->WaitForDisconnectsWritten(std::chrono::milliseconds(0)));
    ASSERT_TRUE(top->DisconnectProvider(kDomainId, kCallingStudentUser + 1, orlune::eMCSResultDismissedReserved));
    EXPECT_FALSE(top->WaitForDisconnectsWritten(std::chrono::milliseconds(0)));
    top->OnSentEvent(late.m_spLink, orlune::eDomainDisconnect);
    EXPECT_TRUE(top->WaitForDisconnectsWritten(std::chrono::milliseconds(0)));
    EXPECT_EQ(early.m_spSocket->CloseCount() + late.m_spSocket->CloseCount(), 0u) << "closed only after the grace";
}

// A lower node's join given up while its link to the top still connects:
// whatever the owner ends (the domain, the node, or its last hold of the
// node), and whether the connect completes before the end or after it, the
// link is closed and asks the top for nothing. A link left open there would
// stay open for good: nothing would report on it any more.
TEST(MCSNodeControllerGivenUpJoin, TheLinkStillConnectingIsClosedAndAsksForNothing) {
    enum class End { eDeleteDomain, eUninitialize, eLetGo };
    struct GivenUpCase {
        const char* m_pName;
        End m_eEnd;
        // The connect completed, and the link left the list of links that
        // belong to no domain, before the end came.
        bool m_bCompletedFirst;
    };
    const GivenUpCase cases[] = {
        {"domain deleted, then the connect completes", End::eDeleteDomain, false},
        {"node uninitialised, then the connect completes", End::eUninitialize, false},
        {"node let go of while the connect is under way", End::eLetGo, false},
        {"the connect completes as the domain is deleted", End::eDeleteDomain, true},
        {"the connect completes as the node is uninitialised", End::eUninitialize, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pName);
        auto sink = std::make_shared<COrluneTestIndicationSink>();
        auto lower = std::make_shared<COrluneTestNodeController>(sink, false);
        lower->m_nNodeId = kLowerNode;
        ASSERT_TRUE(lower->CreateDomain(kDomainId));
        // As ConnectProvider leaves it while the connect is under way.
        auto socket = std::make_shared<COrluneTestRecordingSocket>(0x0100000A, 0x0101000A);
        std::shared_ptr<COrluneMCSConnection> link;
        ASSERT_TRUE(lower->CreateNotAssignedConnection(socket, link));
        link->m_nDomainId = kDomainId;
        COrluneLogCapture log;
        ASSERT_TRUE(log.IsCapturing());
        if (c.m_bCompletedFirst) {
            // The completion's first step, before the end overtakes it.
            lower->PopNotAssignConnection(link);
        }
        switch (c.m_eEnd) {
            case End::eDeleteDomain:
                EXPECT_TRUE(lower->DeleteDomain(kDomainId));
                break;
            case End::eUninitialize:
                EXPECT_TRUE(lower->Uninitialize());
                break;
            case End::eLetGo:
                lower.reset();
                break;
        }
        if (!c.m_bCompletedFirst) {
            EXPECT_GT(socket->CloseCount(), 0u) << "closed by the end itself";
        }
        if (lower) {
            EXPECT_EQ(lower->GetNotAssignedCount(), 0u);
            // The completion, late or finishing.
            lower->OnConnectedEvent(link);
            EXPECT_GT(socket->CloseCount(), 0u);
            EXPECT_FALSE(lower->IsOpen(kDomainId, {kLowerNode, kNoUser}));
        }
        EXPECT_TRUE(socket->SentFrames().empty()) << "the top was asked to take the link";
        EXPECT_TRUE(sink->Snapshot().empty());
        // A given-up join is ordinary.
        EXPECT_EQ(log.CountContaining("ERROR", ""), 0u);
        EXPECT_EQ(log.CountContaining("WARNING", ""), 0u);
    }
}

}  // namespace
