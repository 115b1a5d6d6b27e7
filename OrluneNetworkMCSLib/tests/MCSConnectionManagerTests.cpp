#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneLogCapture.h"
#include "OrluneMCSConnection.h"
#include "OrluneMCSConnectionManager.h"
#include "OrluneMessageUserIdRequest.h"
#include "OrluneTestFrames.h"
#include "OrluneTestMCSEvents.h"
#include "OrluneTestRecordingSocket.h"

namespace {

constexpr std::uint16_t kNoUser = 0xFFFF;

class MCSConnectionManager : public ::testing::Test {
protected:
    struct Link {
        std::shared_ptr<COrluneMCSConnection> m_spLink;
        std::shared_ptr<COrluneTestRecordingSocket> m_spSocket;
    };

    // A link whose socket answers `remoteIp` as the peer, so a test can
    // tell which link an address found.
    Link MakeLink(std::uint32_t remoteIp = 0, bool topProvider = true) {
        auto socket = std::make_shared<COrluneTestRecordingSocket>(remoteIp, remoteIp + 1);
        auto link = std::make_shared<COrluneMCSConnection>(m_spEvents, socket, topProvider);
        socket->AdviseListener(link);
        return {link, socket};
    }

    // The peer address of the link that `address` finds; 0 for none.
    std::uint32_t Found(const orlune::_q_mcs_Connection& address) {
        std::uint32_t ip = 0;
        return m_manager.GetIPAddress(address, true, ip) ? ip : 0;
    }

    std::shared_ptr<COrluneTestMCSEvents> m_spEvents = std::make_shared<COrluneTestMCSEvents>();
    COrluneMCSConnectionManager m_manager;
};

TEST_F(MCSConnectionManager, TheTopProviderGivesTheLowestFreeUserIdFrom1002) {
    const struct {
        const char* m_szStep;
        std::int64_t m_nNode;
        bool m_bClose;
        std::uint16_t m_nUserId;
    } steps[] = {
        {"first node", 10, false, 1002},
        {"second node", 20, false, 1003},
        {"third node", 30, false, 1004},
        {"second node leaves", 20, true, 0},
        {"a new node gets the freed id", 40, false, 1003},
        {"then the next above", 50, false, 1005},
    };
    COrluneLogCapture log;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.m_szStep);
        if (step.m_bClose) {
            EXPECT_TRUE(m_manager.Close({step.m_nNode, kNoUser}));
            continue;
        }
        auto link = MakeLink();
        EXPECT_TRUE(m_manager.InitializeConnection(step.m_nNode, link.m_spLink, true));
        EXPECT_EQ(link.m_spLink->m_nUserId, step.m_nUserId);
        EXPECT_EQ(link.m_spLink->m_nNodeId, step.m_nNode);
        std::uint16_t userId = 0;
        EXPECT_TRUE(m_manager.GetUserId(step.m_nNode, userId));
        EXPECT_EQ(userId, step.m_nUserId);
    }
    EXPECT_TRUE(log.Records().empty());
}

TEST_F(MCSConnectionManager, ALowerNodeGivesNoUserIds) {
    for (std::int64_t node : {5, 6, 7}) {
        auto link = MakeLink(0, false);
        EXPECT_TRUE(m_manager.InitializeConnection(node, link.m_spLink, false));
        EXPECT_EQ(link.m_spLink->m_nUserId, 0);
    }
}

// A node id that is registered already: the node that comes back from the
// same address takes its old place (and, at the top, its user id); at the
// top a peer elsewhere naming the node id is refused and changes nothing.
TEST_F(MCSConnectionManager, ANodeThatComesBackReplacesItsOldLinkOnlyFromItsOwnAddress) {
    const struct {
        const char* m_szCase;
        bool m_bTop;
        std::uint32_t m_nFreshIp;
        bool m_bOldClosed;
        bool m_bReplaced;
    } cases[] = {
        {"top, same address", true, 1, false, true},
        {"top, another address", true, 2, false, false},
        {"top, the registered link no longer open", true, 1, true, false},
        {"lower node, another address", false, 2, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szCase);
        COrluneMCSConnectionManager manager;
        auto old = MakeLink(1);
        ASSERT_TRUE(manager.InitializeConnection(9, old.m_spLink, c.m_bTop));
        old.m_spLink->m_nUserId = 1010;
        if (c.m_bOldClosed) {
            old.m_spSocket->Close();
        }
        auto fresh = MakeLink(c.m_nFreshIp);
        COrluneLogCapture log;
        EXPECT_EQ(manager.InitializeConnection(9, fresh.m_spLink, c.m_bTop), c.m_bReplaced);
        std::list<std::shared_ptr<COrluneMCSConnection>> all;
        EXPECT_TRUE(manager.GetAllConnections(all));
        ASSERT_EQ(all.size(), 1u);
        if (c.m_bReplaced) {
            EXPECT_EQ(log.Count("WARNING",
                                "COrluneMCSConnectionManager::InitializeConnection - close old connection and remove "
                                "the link from the map"),
                      1u);
            EXPECT_EQ(old.m_spSocket->CloseCount(), 1u);
            EXPECT_FALSE(old.m_spLink->IsOpen());
            EXPECT_EQ(fresh.m_spLink->m_nUserId, c.m_bTop ? 1010 : 0);
            EXPECT_EQ(fresh.m_spLink->m_nNodeId, 9);
            EXPECT_EQ(all.front(), fresh.m_spLink);
            continue;
        }
        EXPECT_EQ(log.Count("WARNING",
                            "COrluneMCSConnectionManager::InitializeConnection - node 9 is connected from "
                            "another address, the new connection is refused."),
                  1u);
        EXPECT_EQ(all.front(), old.m_spLink);
        EXPECT_EQ(old.m_spLink->m_nUserId, 1010);
        EXPECT_EQ(old.m_spLink->m_nNodeId, 9);
        EXPECT_EQ(old.m_spSocket->CloseCount(), c.m_bOldClosed ? 1u : 0u);
        EXPECT_EQ(fresh.m_spLink->m_nNodeId, 0);
        EXPECT_EQ(fresh.m_spLink->m_nUserId, 0);
    }
}

TEST_F(MCSConnectionManager, WithEveryUserIdTakenANewNodeGetsNone) {
    // 31766 links carrying 1002 to 32767, placed without allocation.
    std::vector<Link> links;
    for (std::uint32_t userId = 1002; userId <= 32767; ++userId) {
        links.push_back(MakeLink());
        ASSERT_TRUE(m_manager.InitializeConnection(userId, links.back().m_spLink, false));
        links.back().m_spLink->m_nUserId = static_cast<std::uint16_t>(userId);
    }
    auto extra = MakeLink();
    COrluneLogCapture log;
    EXPECT_TRUE(m_manager.InitializeConnection(100000, extra.m_spLink, true));
    EXPECT_EQ(extra.m_spLink->m_nUserId, 0);
    EXPECT_TRUE(log.Records().empty());
    // One id comes free: the next node gets exactly that one.
    EXPECT_TRUE(m_manager.Close({0, 20000}));
    auto next = MakeLink();
    EXPECT_TRUE(m_manager.InitializeConnection(100001, next.m_spLink, true));
    EXPECT_EQ(next.m_spLink->m_nUserId, 20000);
}

TEST_F(MCSConnectionManager, AddressesByNodeIdOrByTheLowestNodeWithTheUserId) {
    const struct {
        std::int64_t m_nNode;
        std::uint16_t m_nUserId;
        std::uint32_t m_nIp;
    } links[] = {{9, 1002, 0x0900000A}, {4, 1002, 0x0400000A}, {3, 1003, 0x0300000A}, {5, 0, 0x0500000A}};
    std::vector<Link> kept;
    for (const auto& entry : links) {
        kept.push_back(MakeLink(entry.m_nIp));
        ASSERT_TRUE(m_manager.InitializeConnection(entry.m_nNode, kept.back().m_spLink, false));
        kept.back().m_spLink->m_nUserId = entry.m_nUserId;
    }
    const struct {
        const char* m_szName;
        orlune::_q_mcs_Connection m_address;
        std::uint32_t m_nFound;
        // ERROR lines the look-up writes.
        std::vector<std::string> m_vecLog;
    } cases[] = {
        {"node 9 with its own user", {9, 1002}, 0x0900000A, {}},
        {"a node id ignores the user id", {9, 1003}, 0x0900000A, {}},
        {"node 5 with no user", {5, kNoUser}, 0x0500000A, {}},
        {"user 1002: the lowest node carrying it", {0, 1002}, 0x0400000A, {}},
        {"user 1003", {0, 1003}, 0x0300000A, {}},
        {"unknown node", {6, 1002}, 0, {"COrluneMCSConnectionManager::GetIPAddress - invalid connection."}},
        {"unknown user", {0, 4242}, 0, {"COrluneMCSConnectionManager::GetIPAddress - invalid connection."}},
        {"no address at all",
         {0, kNoUser},
         0,
         {"COrluneMCSConnectionManager::FindConnection - invalid connection id.",
          "COrluneMCSConnectionManager::GetIPAddress - invalid connection."}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.m_szName);
        COrluneLogCapture log;
        EXPECT_EQ(Found(testCase.m_address), testCase.m_nFound);
        const auto& records = log.Records();
        ASSERT_EQ(records.size(), testCase.m_vecLog.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].strSeverity, "ERROR");
            EXPECT_EQ(records[i].strText, testCase.m_vecLog[i]);
        }
    }
    std::int64_t node = 0;
    EXPECT_TRUE(m_manager.GetNodeId(1002, node));
    EXPECT_EQ(node, 4);
}

TEST_F(MCSConnectionManager, FailedLookUpsLogWhatTheOperationSays) {
    auto link = MakeLink(7);
    ASSERT_TRUE(m_manager.InitializeConnection(5, link.m_spLink, true));
    // A link that closed: asking after it is no fault of anyone's.
    auto gone = MakeLink(8);
    ASSERT_TRUE(m_manager.InitializeConnection(9, gone.m_spLink, true));
    ASSERT_TRUE(m_manager.Remove(gone.m_spLink));
    const std::string kInvalidId = "COrluneMCSConnectionManager::FindConnection - invalid connection id.";
    const struct {
        const char* m_szName;
        std::function<bool()> m_call;
        std::vector<std::string> m_vecLog;
    } cases[] = {
        {"IsOpen, no address",
         [&] {
             return m_manager.IsOpen({0, kNoUser});
         },
         {kInvalidId, "INFO COrluneMCSConnectionManager::IsOpen - no link of user 65535 here."}},
        {"IsOpen, unknown node",
         [&] {
             return m_manager.IsOpen({6, kNoUser});
         },
         {"INFO COrluneMCSConnectionManager::IsOpen - no link of node 6 here."}},
        {"Send, a node whose link closed",
         [&] {
             return m_manager.Send({9, kNoUser}, std::make_shared<COrluneMessageUserIdRequest>());
         },
         {"INFO COrluneMCSConnectionManager::Send - the link of node 9 closed already."}},
        {"Send, a user whose link closed",
         [&] {
             return m_manager.Send({0, 1003}, std::make_shared<COrluneMessageUserIdRequest>());
         },
         {"INFO COrluneMCSConnectionManager::Send - the link of user 1003 closed already."}},
        {"Close, no address",
         [&] {
             return m_manager.Close({0, kNoUser});
         },
         {"COrluneMCSConnectionManager::Close - invalid connection id."}},
        {"Close, unknown node",
         [&] {
             return m_manager.Close({6, kNoUser});
         },
         {}},
        {"Close, unknown user",
         [&] {
             return m_manager.Close({0, 1500});
         },
         {}},
        {"Send, unknown node",
         [&] {
             return m_manager.Send({6, kNoUser}, std::make_shared<COrluneMessageUserIdRequest>());
         },
         {"COrluneMCSConnectionManager::Send - invalid connection."}},
        {"GetUserId, node 0",
         [&] {
             std::uint16_t userId = 0;
             return m_manager.GetUserId(0, userId);
         },
         {kInvalidId}},
        {"GetUserId, unknown node",
         [&] {
             std::uint16_t userId = 0;
             return m_manager.GetUserId(6, userId);
         },
         {}},
        {"GetNodeId, unknown user",
         [&] {
             std::int64_t node = 0;
             return m_manager.GetNodeId(1500, node);
         },
         {}},
        {"SetChannelId, unknown node", [&] { return m_manager.SetChannelId(6, 1002); }, {}},
        {"GetChannelId, unknown node",
         [&] {
             std::uint16_t channel = 0;
             return m_manager.GetChannelId(6, channel);
         },
         {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.m_szName);
        COrluneLogCapture log;
        EXPECT_FALSE(testCase.m_call());
        const auto& records = log.Records();
        ASSERT_EQ(records.size(), testCase.m_vecLog.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            // ERROR unless the line says otherwise.
            const std::string& expected = testCase.m_vecLog[i];
            const bool info = expected.rfind("INFO ", 0) == 0;
            EXPECT_EQ(records[i].strSeverity, info ? "INFO" : "ERROR");
            EXPECT_EQ(records[i].strText, info ? expected.substr(5) : expected);
        }
    }
    // Nothing of that touched the one link.
    EXPECT_TRUE(m_manager.IsOpen({5, kNoUser}));
}

TEST_F(MCSConnectionManager, OutParametersAreWrittenOnlyOnSuccess) {
    auto link = MakeLink(7);
    ASSERT_TRUE(m_manager.InitializeConnection(5, link.m_spLink, true));
    std::uint16_t channel = 77;
    EXPECT_TRUE(m_manager.GetChannelId(5, channel));
    EXPECT_EQ(channel, 0);
    EXPECT_TRUE(m_manager.SetChannelId(5, 1002));
    EXPECT_EQ(link.m_spLink->m_nChannelId, 1002);
    channel = 77;
    EXPECT_FALSE(m_manager.GetChannelId(6, channel));
    EXPECT_EQ(channel, 77);
    std::uint32_t ip = 99;
    EXPECT_FALSE(m_manager.GetIPAddress({6, kNoUser}, false, ip));
    EXPECT_EQ(ip, 99u);
    EXPECT_TRUE(m_manager.GetIPAddress({5, kNoUser}, false, ip));
    EXPECT_EQ(ip, 8u);
}

TEST_F(MCSConnectionManager, ALinkWhoseSocketClosedIsStillFoundWithAddressZero) {
    auto link = MakeLink(7);
    ASSERT_TRUE(m_manager.InitializeConnection(5, link.m_spLink, true));
    link.m_spSocket->SetOpen(false);
    std::uint32_t ip = 99;
    EXPECT_TRUE(m_manager.GetIPAddress({5, kNoUser}, true, ip));
    EXPECT_EQ(ip, 0u);
    EXPECT_FALSE(m_manager.IsOpen({5, kNoUser}));
    COrluneLogCapture log;
    EXPECT_FALSE(m_manager.Send({5, kNoUser}, std::make_shared<COrluneMessageUserIdRequest>()));
    EXPECT_TRUE(log.Records().empty());
}

// A send that comes after its link closed (the peer's close overtook it) is
// no fault; the manager tells it from a send to a node it never had, and
// remembers the last 256 links that closed, no more.
TEST_F(MCSConnectionManager, ASendToOneOfTheLast256ClosedLinksIsInfoAndToAnyOtherAnError) {
    constexpr std::int64_t kClosed = 257;
    for (std::int64_t node = 1; node <= kClosed; ++node) {
        auto link = MakeLink(static_cast<std::uint32_t>(node));
        ASSERT_TRUE(m_manager.InitializeConnection(node, link.m_spLink, true));
        ASSERT_TRUE(node % 2 == 0 ? m_manager.Close({node, kNoUser}) : m_manager.Remove(link.m_spLink));
    }
    const struct {
        std::int64_t m_nNode;
        const char* m_szSeverity;
        std::string m_strText;
    } cases[] = {
        {1, "ERROR", "COrluneMCSConnectionManager::Send - invalid connection."},
        {2, "INFO", "COrluneMCSConnectionManager::Send - the link of node 2 closed already."},
        {kClosed, "INFO", "COrluneMCSConnectionManager::Send - the link of node 257 closed already."},
        {kClosed + 1, "ERROR", "COrluneMCSConnectionManager::Send - invalid connection."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_nNode);
        COrluneLogCapture log;
        ASSERT_TRUE(log.IsCapturing());
        EXPECT_FALSE(m_manager.Send({c.m_nNode, kNoUser}, std::make_shared<COrluneMessageUserIdRequest>()));
        const auto& records = log.Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].strSeverity, c.m_szSeverity);
        EXPECT_EQ(records[0].strText, c.m_strText);
    }
}

TEST_F(MCSConnectionManager, SendGoesOnTheAddressedLinkOnly) {
    auto first = MakeLink(1);
    auto second = MakeLink(2);
    ASSERT_TRUE(m_manager.InitializeConnection(5, first.m_spLink, true));
    ASSERT_TRUE(m_manager.InitializeConnection(6, second.m_spLink, true));
    auto request = std::make_shared<COrluneMessageUserIdRequest>();
    request->m_userId = 1003;
    EXPECT_TRUE(m_manager.Send({0, 1003}, request));
    EXPECT_TRUE(first.m_spSocket->SentFrames().empty());
    ASSERT_EQ(second.m_spSocket->SentFrames().size(), 1u);
    EXPECT_EQ(second.m_spSocket->SentFrames()[0], orlune::test::FrameOf(*request));
}

TEST_F(MCSConnectionManager, CloseByUserIdClosesAndForgetsThatLink) {
    auto first = MakeLink(1);
    auto second = MakeLink(2);
    ASSERT_TRUE(m_manager.InitializeConnection(5, first.m_spLink, true));
    ASSERT_TRUE(m_manager.InitializeConnection(6, second.m_spLink, true));
    EXPECT_TRUE(m_manager.Close({0, 1002}));
    EXPECT_EQ(first.m_spSocket->CloseCount(), 1u);
    EXPECT_EQ(first.m_spLink->m_nNodeId, 0);
    EXPECT_EQ(Found({5, kNoUser}), 0u);
    EXPECT_FALSE(m_manager.Close({0, 1002}));
    EXPECT_EQ(second.m_spSocket->CloseCount(), 0u);
}

TEST_F(MCSConnectionManager, GetAllConnectionsAppendsInNodeOrder) {
    auto a = MakeLink(1);
    auto b = MakeLink(2);
    auto c = MakeLink(3);
    ASSERT_TRUE(m_manager.InitializeConnection(30, a.m_spLink, true));
    ASSERT_TRUE(m_manager.InitializeConnection(-4, b.m_spLink, true));
    ASSERT_TRUE(m_manager.InitializeConnection(7, c.m_spLink, true));
    auto before = MakeLink(4);
    std::list<std::shared_ptr<COrluneMCSConnection>> all{before.m_spLink};
    EXPECT_TRUE(m_manager.GetAllConnections(all));
    EXPECT_EQ(all,
              (std::list<std::shared_ptr<COrluneMCSConnection>>{before.m_spLink, b.m_spLink, c.m_spLink, a.m_spLink}));
}

TEST_F(MCSConnectionManager, CloseAllEmptiesTheManagerWhichThenTakesLinksAgain) {
    std::vector<Link> links{MakeLink(1), MakeLink(2)};
    ASSERT_TRUE(m_manager.InitializeConnection(1, links[0].m_spLink, true));
    ASSERT_TRUE(m_manager.InitializeConnection(2, links[1].m_spLink, true));
    EXPECT_TRUE(m_manager.Close());
    for (const auto& link : links) {
        EXPECT_EQ(link.m_spSocket->CloseCount(), 1u);
    }
    std::list<std::shared_ptr<COrluneMCSConnection>> all;
    m_manager.GetAllConnections(all);
    EXPECT_TRUE(all.empty());
    auto fresh = MakeLink(3);
    EXPECT_TRUE(m_manager.InitializeConnection(1, fresh.m_spLink, true));
    EXPECT_EQ(fresh.m_spLink->m_nUserId, 1002);
}

TEST_F(MCSConnectionManager, TheDestructorClosesEveryLink) {
    auto link = MakeLink(1);
    {
        COrluneMCSConnectionManager manager;
        ASSERT_TRUE(manager.InitializeConnection(1, link.m_spLink, true));
    }
    EXPECT_EQ(link.m_spSocket->CloseCount(), 1u);
    EXPECT_FALSE(link.m_spLink->IsOpen());
}

}  // namespace
