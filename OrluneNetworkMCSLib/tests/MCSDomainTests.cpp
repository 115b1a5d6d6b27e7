// The users-and-nodes half of the domain, the side checks of every handler
// and the refusal of messages that speak for another node.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MCSDomainFixture.h"
#include "OrluneEventGlobal.h"
#include "OrluneEventStudentLeave.h"
#include "OrluneLogCapture.h"
#include "OrluneMCSMessageRoles.h"
#include "OrluneMessageChannelAdmit.h"
#include "OrluneMessageChannelExpel.h"
#include "OrluneMessageChannelJoinRequest.h"
#include "OrluneMessageChannelJoinResponse.h"
#include "OrluneMessageDataContainer.h"
#include "OrluneMessageDeleteListUsers.h"
#include "OrluneMessageDomainDisconnect.h"
#include "OrluneMessageListNodes.h"
#include "OrluneMessageUserIdRequest.h"
#include "OrluneMessageUserIdResponse.h"

namespace {

using namespace orlune::test;

constexpr std::int32_t kLeaveReason = static_cast<std::int32_t>(0xC065006C);

MessagePtr UserIdRequest(std::int64_t node, std::uint32_t handle = 77) {
    COrluneMessageUserIdRequest request;
    request.m_requestingNode = node;
    request.m_domain = kDomainId;
    request.m_userHandle = handle;
    request.m_userId = 5;
    request.m_reason = 9;
    return OverTheWire(request);
}

MessagePtr DeleteListUsers(std::uint32_t domain, const std::vector<std::pair<std::uint16_t, std::int64_t>>& users) {
    COrluneMessageDeleteListUsers list;
    list.m_domain = domain;
    for (const auto& user : users) {
        list.AddUserInfo(user.first, user.second);
    }
    return OverTheWire(list);
}

MessagePtr DomainDisconnect(std::int64_t callingNode) {
    COrluneMessageDomainDisconnect disconnect;
    disconnect.m_nCallingNode = callingNode;
    disconnect.m_nCallingDomain = kDomainId;
    disconnect.m_nReason = kLeaveReason;
    return OverTheWire(disconnect);
}

using MCSDomainUsers = MCSDomainTest;

TEST_F(MCSDomainUsers, UserIdsOfAFreshDomainStartAt1001) {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    EXPECT_TRUE(m_domain.CreateUserId(first));
    EXPECT_TRUE(m_domain.CreateUserId(second));
    EXPECT_EQ(first, 1001);
    EXPECT_EQ(second, 1002);
}

TEST_F(MCSDomainUsers, AUserIdRequestIsAnsweredOnItsOwnLink) {
    const TestLink a = Student(10);
    const TestLink b = Student(20);
    MessagePtr indication;
    EXPECT_TRUE(Handle(&COrluneMCSDomain::OnUserIdRequest, a, UserIdRequest(10), indication));
    EXPECT_FALSE(indication);

    const auto response = a.SentOnly<COrluneMessageUserIdResponse>();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->m_userId, 1002);
    EXPECT_EQ(response->m_requestingNode, 10);
    EXPECT_EQ(response->m_domain, kDomainId);
    EXPECT_EQ(response->m_userHandle, 77u);
    EXPECT_EQ(response->m_reason, 0);
    EXPECT_TRUE(b.Sent().empty());
}

TEST_F(MCSDomainUsers, UserIdRequestsThatGetNoAnswer) {
    const TestLink a = Student(10);
    const TestLink b = Student(20);
    const TestLink unassigned = MakeLink(true, 30);
    const struct {
        const char* m_szCase;
        const TestLink* m_pLink;
        std::int64_t m_nRequestingNode;
        std::function<void()> m_fnPrepare;
        const char* m_szSeverity;
        const char* m_szLog;
    } cases[] = {
        {"asks for another node's id", &a, 20, [] {}, "WARNING",
         "COrluneMCSDomain::OnUserIdRequest - node 20 is not the connection's node 10, dropped."},
        {"comes on a link of no domain", &unassigned, 0, [] {}, "WARNING",
         "COrluneMCSDomain::OnUserIdRequest - node 0 is not the connection's node 0, dropped."},
        {"the link has no user id left", &a, 10, [&] { a.m_spLink->m_nUserId = 0; }, "ERROR",
         "COrluneMCSDomain::OnUserIdRequest - cannot retrieve user id."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szCase);
        c.m_fnPrepare();
        COrluneLogCapture log;
        MessagePtr indication;
        EXPECT_FALSE(
            Handle(&COrluneMCSDomain::OnUserIdRequest, *c.m_pLink, UserIdRequest(c.m_nRequestingNode), indication));
        EXPECT_FALSE(indication);
        EXPECT_EQ(log.Count(c.m_szSeverity, c.m_szLog), 1u);
    }
    EXPECT_TRUE(a.Sent().empty());
    EXPECT_TRUE(b.Sent().empty());
    EXPECT_TRUE(unassigned.Sent().empty());
    EXPECT_EQ(b.m_spLink->m_nUserId, 1003);
}

TEST_F(MCSDomainUsers, AUserIdResponseSetsTheUserAndJoinsItsOwnChannel) {
    const TestLink link = Lower(5);
    COrluneMessageUserIdResponse response;
    response.m_userId = 1002;
    response.m_requestingNode = 5;
    const MessagePtr received = OverTheWire(response);
    MessagePtr indication;
    EXPECT_TRUE(Handle(&COrluneMCSDomain::OnUserIdResponse, link, received, indication));
    EXPECT_EQ(indication, received);
    EXPECT_EQ(link.m_spLink->m_nUserId, 1002);

    const auto join = link.SentOnly<COrluneMessageChannelJoinRequest>();
    ASSERT_TRUE(join);
    EXPECT_EQ(join->m_nDomain, kDomainId);
    EXPECT_EQ(join->m_nNodeId, 5);
    EXPECT_EQ(join->m_nUserId, 1002);
    EXPECT_EQ(join->m_nChannelId, 1002);
    EXPECT_EQ(join->m_nResult, 0);
    EXPECT_EQ(join->m_nOwnerId, 0);
}

TEST_F(MCSDomainUsers, AUserIdResponseWhoseJoinCannotGoOutIsNotRaised) {
    const TestLink link = Lower(5);
    link.m_spSocket->SetOpen(false);
    COrluneMessageUserIdResponse response;
    response.m_userId = 1004;
    MessagePtr indication;
    EXPECT_FALSE(Handle(&COrluneMCSDomain::OnUserIdResponse, link, OverTheWire(response), indication));
    EXPECT_EQ(link.m_spLink->m_nUserId, 1004);
    EXPECT_TRUE(link.Sent().empty());
}

TEST_F(MCSDomainUsers, TheLowerNodesMessagesGoOnItsLink) {
    const TestLink link = Lower(5, 1002);
    EXPECT_TRUE(m_domain.DoUserIdRequest(5));
    EXPECT_TRUE(m_domain.DoListNodes(5));
    EXPECT_TRUE(m_domain.DoDeleteListUsers(1002, 5));

    const auto sent = link.Sent();
    ASSERT_EQ(sent.size(), 3u);
    const auto request = As<COrluneMessageUserIdRequest>(sent[0]);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->m_requestingNode, 5);
    EXPECT_EQ(request->m_domain, kDomainId);
    EXPECT_EQ(request->m_userHandle, 0u);
    EXPECT_EQ(request->m_userId, 0);
    const auto list = As<COrluneMessageListNodes>(sent[1]);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->m_domain, kDomainId);
    EXPECT_EQ(list->m_vecIds, std::vector<std::uint64_t>{5});
    const auto leave = As<COrluneMessageDeleteListUsers>(sent[2]);
    ASSERT_TRUE(leave);
    EXPECT_EQ(leave->m_domain, kDomainId);
    std::uint16_t userId = 0;
    std::int64_t nodeId = 0;
    ASSERT_EQ(leave->GetCount(), 1u);
    ASSERT_TRUE(leave->GetUserInfo(0, userId, nodeId));
    EXPECT_EQ(userId, 1002);
    EXPECT_EQ(nodeId, 5);

    COrluneLogCapture log;
    EXPECT_FALSE(m_domain.DoUserIdRequest(6));
    EXPECT_EQ(log.Count("ERROR", "COrluneMCSConnectionManager::Send - invalid connection."), 1u);
}

TEST_F(MCSDomainUsers, ListNodesRaisesNothingAtTheTop) {
    const TestLink link = Student(10);
    COrluneMessageListNodes list;
    list.m_vecIds = {10, 20, 30};
    MessagePtr indication;
    EXPECT_TRUE(Handle(&COrluneMCSDomain::OnListNodes, link, OverTheWire(list), indication));
    EXPECT_FALSE(indication);
    EXPECT_TRUE(link.Sent().empty());
}

TEST_F(MCSDomainUsers, DeleteListUsersForItsOwnUserRaisesStudentLeave) {
    const TestLink link = Student(10);
    MessagePtr indication;
    EXPECT_TRUE(Handle(&COrluneMCSDomain::OnDeleteListUsers, link, DeleteListUsers(7, {{1002, 10}}), indication));
    const auto leave = As<COrluneEventStudentLeave>(indication);
    ASSERT_TRUE(leave);
    EXPECT_EQ(leave->m_domain, 7u);
    EXPECT_EQ(leave->m_userId, 1002);
    EXPECT_EQ(leave->m_nodeId, 10);
    // The link stays until its disconnect.
    EXPECT_TRUE(link.m_spLink->IsOpen());
}

TEST_F(MCSDomainUsers, DeleteListUsersThatIsNotExactlyTheLinksOwnUserIsRefused) {
    const TestLink a = Student(10);
    const TestLink b = Student(20);
    const char* const kOnlyOne = "COrluneMCSDomain::OnDeleteListUsers - can handle only one userId .";
    const struct {
        const char* m_szCase;
        std::vector<std::pair<std::uint16_t, std::int64_t>> m_vecUsers;
        const char* m_szSeverity;
        const char* m_szLog;
    } cases[] = {
        {"no entry", {}, "ERROR", kOnlyOne},
        {"two entries", {{1002, 10}, {1003, 20}}, "ERROR", kOnlyOne},
        {"another student",
         {{1003, 20}},
         "WARNING",
         "COrluneMCSDomain::OnDeleteListUsers - node 20 user 1003 are not the connection's node 10 user 1002, "
         "dropped."},
        {"another student's user",
         {{1003, 10}},
         "WARNING",
         "COrluneMCSDomain::OnDeleteListUsers - node 10 user 1003 are not the connection's node 10 user 1002, "
         "dropped."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szCase);
        COrluneLogCapture log;
        MessagePtr indication;
        EXPECT_FALSE(
            Handle(&COrluneMCSDomain::OnDeleteListUsers, a, DeleteListUsers(kDomainId, c.m_vecUsers), indication));
        EXPECT_FALSE(indication);
        EXPECT_EQ(log.Count(c.m_szSeverity, c.m_szLog), 1u);
    }
    EXPECT_TRUE(b.m_spLink->IsOpen());
    EXPECT_EQ(b.m_spLink->m_nUserId, 1003);
}

TEST_F(MCSDomainUsers, ADomainDisconnectClosesTheLinkItArrivedOnAndNoOther) {
    const TestLink a = Student(10);
    const TestLink b = Student(20);
    const MessagePtr received = DomainDisconnect(10);
    MessagePtr indication;
    EXPECT_TRUE(Handle(&COrluneMCSDomain::OnDomainDisconnect, a, received, indication));
    EXPECT_EQ(indication, received);
    EXPECT_EQ(a.m_spSocket->CloseCount(), 1u);
    EXPECT_FALSE(a.m_spLink->IsOpen());
    EXPECT_EQ(a.m_spLink->m_nUserId, 0);

    EXPECT_TRUE(b.m_spLink->IsOpen());
    EXPECT_EQ(b.m_spSocket->CloseCount(), 0u);
    EXPECT_TRUE(m_domain.IsOpen({20, kNoUser}));
    // Gone from the domain: the next node gets the freed user id.
    EXPECT_FALSE(m_domain.CloseConnection(10));
    EXPECT_EQ(Student(30).m_spLink->m_nUserId, 1002);
}

TEST_F(MCSDomainUsers, ADomainDisconnectNamingAnotherNodeClosesNothing) {
    const TestLink a = Student(10);
    const TestLink b = Student(20);
    COrluneLogCapture log;
    MessagePtr indication;
    EXPECT_FALSE(Handle(&COrluneMCSDomain::OnDomainDisconnect, a, DomainDisconnect(20), indication));
    EXPECT_FALSE(indication);
    EXPECT_EQ(log.Count("WARNING",
                        "COrluneMCSDomain::OnDomainDisconnect - node 20 is not the connection's node 10, dropped."),
              1u);
    EXPECT_TRUE(a.m_spLink->IsOpen());
    EXPECT_TRUE(b.m_spLink->IsOpen());
    EXPECT_EQ(b.m_spLink->m_nNodeId, 20);
    EXPECT_EQ(b.m_spLink->m_nUserId, 1003);
}

TEST_F(MCSDomainUsers, ALowerNodeKeepsItsLinkOnADomainDisconnect) {
    const TestLink link = Lower(5, 1002);
    // The top's own node id, not the lower node's.
    const MessagePtr received = DomainDisconnect(kTopNode);
    MessagePtr indication;
    EXPECT_TRUE(Handle(&COrluneMCSDomain::OnDomainDisconnect, link, received, indication));
    EXPECT_EQ(indication, received);
    EXPECT_TRUE(link.m_spLink->IsOpen());
}

TEST_F(MCSDomainUsers, DisconnectOnlySendsAndTheAddressIsTheLocalEnd) {
    const TestLink a = Student(10);
    EXPECT_TRUE(m_domain.Disconnect({0, 1002}, DomainDisconnect(kTopNode)));
    EXPECT_TRUE(a.SentOnly<COrluneMessageDomainDisconnect>());
    EXPECT_TRUE(m_domain.IsOpen({0, 1002}));

    std::uint32_t address = 0;
    EXPECT_TRUE(m_domain.GetIPAddress({10, kNoUser}, address));
    EXPECT_EQ(address, LocalIp(10));
}

TEST_F(MCSDomainUsers, ALinkIsRegisteredOnceAndNeverUnderNodeZero) {
    const TestLink a = Student(10);
    const TestLink b = Student(20);
    const TestLink fresh = MakeLink(true, 30);
    COrluneLogCapture log;

    EXPECT_FALSE(m_domain.CreateConnection(0, fresh.m_spLink, true));
    EXPECT_EQ(fresh.m_spLink->m_nUserId, 0);
    EXPECT_EQ(fresh.m_spLink->m_nNodeId, 0);

    // Registered again under another node, or over another student's node.
    EXPECT_FALSE(m_domain.CreateConnection(30, a.m_spLink, true));
    EXPECT_FALSE(m_domain.CreateConnection(20, a.m_spLink, true));
    EXPECT_EQ(log.Count("WARNING", "COrluneMCSDomain::CreateConnection - node id 0 refused."), 1u);
    EXPECT_EQ(log.Count("WARNING",
                        "COrluneMCSDomain::CreateConnection - the connection of node 10 is registered already, "
                        "refused."),
              2u);

    EXPECT_EQ(a.m_spLink->m_nNodeId, 10);
    EXPECT_EQ(a.m_spLink->m_nUserId, 1002);
    EXPECT_TRUE(b.m_spLink->IsOpen());
    EXPECT_EQ(b.m_spLink->m_nUserId, 1003);
    EXPECT_FALSE(m_domain.CloseConnection(30));
    EXPECT_TRUE(fresh.m_spLink->IsOpen());
}

// Each side refuses the messages that only its peer's side takes, so that
// a student cannot set its own link ids, create or empty the teacher's
// channels, or make the teacher answer as a lower node.
TEST_F(MCSDomainUsers, EachSideRefusesTheOtherSidesMessages) {
    const struct {
        const char* m_szCase;
        bool m_bTop;
        COrluneMCSDomain::Handler m_pHandler;
        std::function<MessagePtr()> m_fnMessage;
        int m_nType;
    } cases[] = {
        {"user id response at the top", true, &COrluneMCSDomain::OnUserIdResponse,
         [] {
             COrluneMessageUserIdResponse m;
             m.m_userId = 1003;
             return OverTheWire(m);
         },
         14},
        {"join response at the top", true, &COrluneMCSDomain::OnChannelJoinResponse,
         [] {
             COrluneMessageChannelJoinResponse m;
             m.m_nChannelId = 1003;
             return OverTheWire(m);
         },
         16},
        {"channel admit at the top", true, &COrluneMCSDomain::OnChannelAdmit,
         [] {
             COrluneMessageChannelAdmit m;
             m.m_Channel_id = 0x8000;
             m.m_owner_id = 1002;
             m.m_vecUserIds = {1002};
             return OverTheWire(m);
         },
         21},
        {"channel expel at the top", true, &COrluneMCSDomain::OnChannelExpel,
         [] {
             COrluneMessageChannelExpel m;
             m.m_Channel_id = 0x8000;
             m.m_vecUserIds = {1003};
             return OverTheWire(m);
         },
         22},
        {"bare data container at the top", true, &COrluneMCSDomain::OnDataContainer,
         [] { return OverTheWire(COrluneMessageDataContainer()); }, 92},
        {"list nodes at a lower node", false, &COrluneMCSDomain::OnListNodes,
         [] { return OverTheWire(COrluneMessageListNodes()); }, 12},
        {"user id request at a lower node", false, &COrluneMCSDomain::OnUserIdRequest, [] { return UserIdRequest(10); },
         13},
        {"join request at a lower node", false, &COrluneMCSDomain::OnChannelJoinRequest,
         [] {
             COrluneMessageChannelJoinRequest m;
             m.m_nNodeId = 10;
             m.m_nUserId = 1002;
             m.m_nChannelId = 0x8000;
             return OverTheWire(m);
         },
         15},
        {"delete list users at a lower node", false, &COrluneMCSDomain::OnDeleteListUsers,
         [] {
             return DeleteListUsers(kDomainId, {{1002, 10}});
         },
         18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szCase);
        COrluneMCSDomain domain(kDomainId);
        std::uint16_t channel = 0;
        ASSERT_TRUE(domain.DoChannelConvene(kTopUser, channel));
        ASSERT_EQ(channel, 0x8000);
        const TestLink link = MakeLink(c.m_bTop, 10);
        const TestLink other = MakeLink(c.m_bTop, 20);
        ASSERT_TRUE(domain.CreateConnection(10, link.m_spLink, c.m_bTop));
        ASSERT_TRUE(domain.CreateConnection(20, other.m_spLink, c.m_bTop));
        link.m_spLink->m_nUserId = 1002;
        link.m_spLink->m_nChannelId = 1002;
        other.m_spLink->m_nUserId = 1003;

        COrluneLogCapture log;
        MessagePtr indication;
        EXPECT_FALSE((domain.*c.m_pHandler)(link.m_spLink, c.m_fnMessage(), indication));
        EXPECT_FALSE(indication);
        EXPECT_EQ(
            log.CountContaining("WARNING", " - message type " + std::to_string(c.m_nType) + " is not taken by a " +
                                               (c.m_bTop ? "top provider" : "lower node") + ", dropped."),
            1u);

        EXPECT_TRUE(link.Sent().empty());
        EXPECT_TRUE(other.Sent().empty());
        EXPECT_EQ(link.m_spLink->m_nUserId, 1002);
        EXPECT_EQ(link.m_spLink->m_nChannelId, 1002);
        EXPECT_EQ(other.m_spLink->m_nUserId, 1003);
        EXPECT_TRUE(link.m_spLink->IsOpen());
        EXPECT_TRUE(other.m_spLink->IsOpen());
        // The channel table is as it was: the convened channel is there
        // once and nothing else was made.
        EXPECT_TRUE(domain.DoChannelDisband(0x8000));
        EXPECT_TRUE(domain.DoChannelConvene(kTopUser, channel));
        EXPECT_EQ(channel, 0x8000);
    }
}

TEST(MCSMessageRoles, TheDomainConnectExchangeHasASideToo) {
    const struct {
        orlune::MessageType m_eType;
        bool m_bTop;
        bool m_bLower;
    } rows[] = {
        {orlune::eDomainConnectRequest, true, false}, {orlune::eDomainConnectResponse, false, true},
        {orlune::eDomainDisconnect, true, true},      {orlune::eChannelSend, true, true},
        {orlune::eEventGlobal, false, false},         {orlune::eDataContainer, false, true},
        {orlune::eUnknownMessage, false, false},      {static_cast<orlune::MessageType>(17), false, false},
        {orlune::eStudentData, false, false},         {orlune::eEventMCSSendData, false, false},
        {orlune::eEventWakeOnLAN, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.m_eType));
        EXPECT_EQ(orlune::IsMCSMessageForRole(row.m_eType, true), row.m_bTop);
        EXPECT_EQ(orlune::IsMCSMessageForRole(row.m_eType, false), row.m_bLower);
    }
}

TEST(MCSMessageRoles, LocalEventsFollowTheCatalogue) {
    for (const orlune::MessageCatalogueEntry& entry : orlune::kMessageCatalogue) {
        EXPECT_EQ(orlune::IsLocalEventType(entry.m_eType), std::string(entry.m_szArea) == "events") << entry.m_szClass;
    }
    // Numbers no row names yet: below the events a wire message, from them on
    // an event that a later row may name.
    const struct {
        std::uint32_t m_nNumber;
        bool m_bLocal;
    } rows[] = {{0, false}, {17, false}, {199, false}, {212, true}, {0xFFFF, true}, {0xFFFFFFFF, true}};
    for (const auto& row : rows) {
        EXPECT_EQ(orlune::IsLocalEventType(static_cast<orlune::MessageType>(row.m_nNumber)), row.m_bLocal)
            << row.m_nNumber;
    }
}

TEST_F(MCSDomainUsers, EveryHandlerRefusesAMissingMessageOrOneOfAnotherClass) {
    const TestLink top = Student(10);
    const TestLink lower = MakeLink(false, 20);
    const struct {
        const char* m_szName;
        COrluneMCSDomain::Handler m_pHandler;
    } handlers[] = {
        {"OnUserIdRequest", &COrluneMCSDomain::OnUserIdRequest},
        {"OnUserIdResponse", &COrluneMCSDomain::OnUserIdResponse},
        {"OnListNodes", &COrluneMCSDomain::OnListNodes},
        {"OnDeleteListUsers", &COrluneMCSDomain::OnDeleteListUsers},
        {"OnDomainDisconnect", &COrluneMCSDomain::OnDomainDisconnect},
        {"OnChannelJoinRequest", &COrluneMCSDomain::OnChannelJoinRequest},
        {"OnChannelJoinResponse", &COrluneMCSDomain::OnChannelJoinResponse},
        {"OnChannelSend", &COrluneMCSDomain::OnChannelSend},
        {"OnChannelAdmit", &COrluneMCSDomain::OnChannelAdmit},
        {"OnChannelExpel", &COrluneMCSDomain::OnChannelExpel},
        {"OnDataContainer", &COrluneMCSDomain::OnDataContainer},
        {"OnEventGlobal", &COrluneMCSDomain::OnEventGlobal},
    };
    // A ChannelExpel shares its body with a ChannelAdmit, and a join
    // response with a join request: the class still tells them apart.
    const MessagePtr expel = OverTheWire(COrluneMessageChannelExpel());
    const MessagePtr admit = OverTheWire(COrluneMessageChannelAdmit());
    for (const auto& h : handlers) {
        SCOPED_TRACE(h.m_szName);
        const MessagePtr other = std::string(h.m_szName) == "OnChannelAdmit" ? expel : admit;
        COrluneLogCapture log;
        for (const TestLink* link : {&top, &lower}) {
            MessagePtr indication;
            EXPECT_FALSE(Handle(h.m_pHandler, *link, nullptr, indication));
            EXPECT_FALSE(Handle(h.m_pHandler, *link, other, indication));
            EXPECT_FALSE(indication);
        }
        EXPECT_EQ(log.Count("ERROR", std::string("COrluneMCSDomain::") + h.m_szName + " - null message."), 4u);
    }
    EXPECT_TRUE(top.Sent().empty());
    EXPECT_TRUE(lower.Sent().empty());
}

}  // namespace
