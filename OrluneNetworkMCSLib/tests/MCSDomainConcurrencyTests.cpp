// The domain's operations from several threads at once, as the I/O threads
// and the connectors call them, while links close and nodes reconnect.

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "MCSDomainFixture.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneMessageCommandConfirm.h"
#include "OrluneMessageDomainDisconnect.h"
#include "OrluneMessageUserIdRequest.h"
#include "OrluneSocketFactory.h"
#include "OrluneTestRunTogether.h"

namespace {

using namespace orlune::test;

constexpr int kLinks = 16;
constexpr int kDomainThreads = 8;
constexpr int kRounds = 10;
constexpr int kSteps = 40;

std::shared_ptr<COrluneMCSConnection> MockLink(const std::shared_ptr<COrluneTestMCSEvents>& events) {
    auto socket = COrluneSocketFactory::CreateSocket(orlune::eMockSocket, orlune::eMockConnection);
    auto link = std::make_shared<COrluneMCSConnection>(events, socket, true);
    socket->AdviseListener(link);
    // Opens the mock; every later write is reported inside Send.
    socket->Connect(0x0100007F, 1);
    return link;
}

std::int64_t NodeOf(int n) {
    return n + 1;
}

TEST(MCSDomainConcurrency, SendsOnManyLinksFromManyThreadsWhileLinksClose) {
    COrluneMessageCommandConfirm confirm;
    const std::vector<std::uint8_t> frame = FrameOf(confirm);
    COrluneMemoryBuffer data;
    ASSERT_TRUE(data.WriteBytes(frame.data(), static_cast<std::uint32_t>(frame.size())));

    for (int round = 0; round < kRounds; ++round) {
        auto events = std::make_shared<COrluneTestMCSEvents>();
        COrluneMCSDomain domain(kDomainId);
        std::uint16_t topUser = 0;
        std::uint16_t channel = 0;
        ASSERT_TRUE(domain.CreateUserId(topUser));
        ASSERT_TRUE(domain.DoChannelConvene(topUser, channel));

        std::vector<std::shared_ptr<COrluneMCSConnection>> links;
        std::vector<MessagePtr> incoming;
        std::vector<MessagePtr> requests;
        std::vector<MessagePtr> disconnects;
        for (int n = 0; n < kLinks; ++n) {
            auto link = MockLink(events);
            ASSERT_TRUE(domain.CreateConnection(NodeOf(n), link, true));
            const std::uint16_t user = link->m_nUserId;
            COrluneMessageChannelJoinRequest join;
            join.m_nNodeId = NodeOf(n);
            join.m_nUserId = user;
            join.m_nChannelId = user;
            MessagePtr indication;
            ASSERT_TRUE(domain.OnChannelJoinRequest(link, OverTheWire(join), indication));
            join.m_nChannelId = channel;
            ASSERT_TRUE(domain.DoAdmitUsers(topUser, channel, {user}));
            ASSERT_TRUE(domain.OnChannelJoinRequest(link, OverTheWire(join), indication));
            links.push_back(link);
            incoming.push_back(Envelope(NodeOf(n), user, n % 2 == 0 ? user : channel, confirm));
            COrluneMessageUserIdRequest request;
            request.m_requestingNode = NodeOf(n);
            requests.push_back(OverTheWire(request));
            COrluneMessageDomainDisconnect disconnect;
            disconnect.m_nCallingNode = NodeOf(n);
            disconnects.push_back(OverTheWire(disconnect));
        }
        // Registered by the closing threads for nodes that come back.
        std::vector<std::shared_ptr<COrluneMCSConnection>> returning(kLinks);
        for (auto& link : returning) {
            link = MockLink(events);
        }

        RunTogether(kDomainThreads, [&](int t) {
            for (int i = 0; i < kSteps; ++i) {
                const int n = (t * 7 + i) % kLinks;
                MessagePtr indication;
                switch (t % 4) {
                    case 0:
                        domain.SendDataRequest({NodeOf(n), kNoUser}, kTopNode, topUser, channel, data);
                        domain.SendDataRequest({0, static_cast<std::uint16_t>(1002 + n)}, kTopNode, topUser,
                                               static_cast<std::uint16_t>(1002 + n), data);
                        break;
                    case 1:
                        domain.DoAdmitUsers(topUser, channel, {static_cast<std::uint16_t>(1002 + n)});
                        domain.DoExpelUsers(topUser, channel, {static_cast<std::uint16_t>(1002 + n)});
                        break;
                    case 2:
                        domain.OnChannelSend(links[n], incoming[n], indication);
                        domain.OnUserIdRequest(links[n], requests[n], indication);
                        break;
                    default: {
                        // Thread 3 closes the even nodes, thread 7 takes the
                        // disconnects of the odd ones, every third step; each
                        // node is closed at least once, and on the first pass
                        // every other one comes back on a new link (that a
                        // second pass may close again).
                        if (i % 3 != 0) {
                            break;
                        }
                        const int m = (2 * (i / 3) + (t == 3 ? 0 : 1)) % kLinks;
                        if (t == 3) {
                            domain.CloseConnection(NodeOf(m));
                        } else {
                            domain.OnDomainDisconnect(links[m], disconnects[m], indication);
                        }
                        if (i / 3 < kLinks / 2 && (i / 3) % 2 == 0) {
                            domain.CreateConnection(NodeOf(m), returning[m], true);
                        }
                        break;
                    }
                }
            }
        });

        // Every first link was closed, left the table and stays finished; a
        // node that came back is found on its new link.
        for (int n = 0; n < kLinks; ++n) {
            SCOPED_TRACE(n);
            EXPECT_FALSE(links[n]->IsOpen());
            EXPECT_EQ(links[n]->m_nNodeId, 0);
            EXPECT_FALSE(links[n]->Send(incoming[n]));
            if (returning[n]->m_nNodeId == NodeOf(n)) {
                EXPECT_TRUE(returning[n]->IsOpen());
                EXPECT_TRUE(domain.IsOpen({NodeOf(n), kNoUser}));
            }
        }
    }
}

}  // namespace
