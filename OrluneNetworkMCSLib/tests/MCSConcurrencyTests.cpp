#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneMCSChannelManager.h"
#include "OrluneMCSConnection.h"
#include "OrluneMCSConnectionManager.h"
#include "OrluneMessageUserIdRequest.h"
#include "OrluneSocketFactory.h"
#include "OrluneTestMCSEvents.h"
#include "OrluneTestRecordingSocket.h"
#include "OrluneTestRunTogether.h"

namespace {

constexpr int kThreads = 8;

// Runs body(thread index) on kThreads threads started together.
template <typename Body>
void RunOnEveryThread(Body body) {
    orlune::test::RunTogether(kThreads, body);
}

TEST(MCSConcurrency, ConcurrentCreationsNeverShareAnId) {
    constexpr int kPerThread = 200;
    COrluneMCSChannelManager manager;
    std::vector<std::vector<std::uint16_t>> ids(kThreads);
    RunOnEveryThread([&](int t) {
        for (int i = 0; i < kPerThread; ++i) {
            std::uint16_t id = 0;
            if (manager.CreatePrivateChannel(id, 1001)) {
                ids[t].push_back(id);
            }
            // Admission questions race with the creations.
            manager.IsUserAdmitted(id, 1002);
        }
    });
    std::set<std::uint16_t> all;
    for (const auto& perThread : ids) {
        all.insert(perThread.begin(), perThread.end());
    }
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kThreads * kPerThread));
    EXPECT_EQ(*all.begin(), 32768);
    EXPECT_EQ(*all.rbegin(), 32768 + kThreads * kPerThread - 1);
}

TEST(MCSConcurrency, ConcurrentNodesGetDistinctUserIds) {
    constexpr int kPerThread = 50;
    auto events = std::make_shared<COrluneTestMCSEvents>();
    COrluneMCSConnectionManager manager;
    std::vector<std::vector<std::shared_ptr<COrluneMCSConnection>>> links(kThreads);
    RunOnEveryThread([&](int t) {
        for (int i = 0; i < kPerThread; ++i) {
            auto link =
                std::make_shared<COrluneMCSConnection>(events, std::make_shared<COrluneTestRecordingSocket>(), true);
            const std::int64_t node = static_cast<std::int64_t>(t) * 1000 + i + 1;
            manager.InitializeConnection(node, link, true);
            links[t].push_back(link);
            // Sends and look-ups race with the insertions.
            manager.Send({0, static_cast<std::uint16_t>(1002 + i)}, std::make_shared<COrluneMessageUserIdRequest>());
            std::uint16_t userId = 0;
            manager.GetUserId(node, userId);
        }
    });
    std::set<std::uint16_t> userIds;
    for (const auto& perThread : links) {
        for (const auto& link : perThread) {
            userIds.insert(link->m_nUserId);
        }
    }
    ASSERT_EQ(userIds.size(), static_cast<std::size_t>(kThreads * kPerThread));
    EXPECT_EQ(*userIds.begin(), 1002);
    EXPECT_EQ(*userIds.rbegin(), 1002 + kThreads * kPerThread - 1);
}

// Close races with Send, the address reads and the error reports of one
// link; the mock socket reports each write inside Send.
TEST(MCSConcurrency, CloseRacesSafelyWithTheLinksOtherOperations) {
    for (int round = 0; round < 50; ++round) {
        auto events = std::make_shared<COrluneTestMCSEvents>();
        auto socket = COrluneSocketFactory::CreateSocket(orlune::eMockSocket, orlune::eMockConnection);
        ASSERT_TRUE(socket);
        auto link = std::make_shared<COrluneMCSConnection>(events, socket, true);
        socket->AdviseListener(link);
        socket->Connect(0x0100007F, 1);
        link->m_nUserId = 1002;
        RunOnEveryThread([&](int t) {
            for (int i = 0; i < 20; ++i) {
                switch (t % 4) {
                    case 0:
                        link->Send(std::make_shared<COrluneMessageUserIdRequest>());
                        break;
                    case 1:
                        link->OnNetworkError(orlune::eSend, orlune::eBrokenPipe, "broken pipe");
                        break;
                    case 2:
                        link->GetIPAddress(true);
                        link->IsOpen();
                        break;
                    case 3:
                        if (i == 10) {
                            link->Close();
                        }
                        break;
                }
            }
        });
        EXPECT_FALSE(link->IsOpen());
        EXPECT_FALSE(link->Send(std::make_shared<COrluneMessageUserIdRequest>()));
        for (const auto& error : events->m_vecErrors) {
            ASSERT_TRUE(error);
            EXPECT_TRUE(error->m_nGeneratorUserId == 1002 || error->m_nGeneratorUserId == 0);
        }
    }
}

}  // namespace
