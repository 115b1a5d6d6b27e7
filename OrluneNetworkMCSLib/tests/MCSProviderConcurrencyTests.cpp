// The provider under threads: every delivery on a link looks up the link's
// domain while owners create and delete other domains, and a leaving lower
// node's link ends two ways at once.

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "MCSProviderFixture.h"
#include "OrluneEventGlobal.h"
#include "OrluneEventMCSSendData.h"
#include "OrluneEventNetworkError.h"
#include "OrluneMessageCommandConfirm.h"
#include "OrluneTestRunTogether.h"

namespace {

using namespace orlune::test;

constexpr std::int64_t kStudentNode = 5;
constexpr int kStudents = 4;
constexpr int kChurners = 2;
constexpr int kDeliveries = 300;
constexpr int kChurnRounds = 150;
constexpr std::uint32_t kOtherDomains = 8;
constexpr int kLeaves = 200;

TEST_F(MCSProviderTest, LinksDeliverWhileDomainsAreCreatedAndDeleted) {
    auto top = MakeController(true);
    std::vector<TestLink> students;
    std::vector<MessagePtr> data;
    for (int n = 0; n < kStudents; ++n) {
        const std::int64_t node = kStudentNode + n;
        students.push_back(JoinTop(*top, node));
        const std::uint16_t user = students.back().m_spLink->m_nUserId;
        top->OnReceivedEvent(students.back().m_spLink, JoinRequest(node, user, user));
        ASSERT_EQ(students.back().m_spLink->m_nChannelId, user);
        data.push_back(Envelope(node, user, user, COrluneMessageCommandConfirm()));
    }

    RunTogether(kStudents + kChurners, [&](int t) {
        if (t < kStudents) {
            for (int i = 0; i < kDeliveries; ++i) {
                top->OnReceivedEvent(students[t].m_spLink, data[t]);
            }
            return;
        }
        // Each churner has its own ids, several alive at once, so the map
        // grows, rebalances and shrinks under the lookups.
        const std::uint32_t first = 0x1000 + static_cast<std::uint32_t>(t) * 0x100;
        for (int round = 0; round < kChurnRounds; ++round) {
            for (std::uint32_t id = first; id < first + kOtherDomains; ++id) {
                EXPECT_TRUE(top->CreateDomain(id));
            }
            for (std::uint32_t id = first; id < first + kOtherDomains; ++id) {
                EXPECT_TRUE(top->DeleteDomain(id));
            }
        }
    });

    // Every delivery found the students' domain and was raised once.
    std::size_t raised = 0;
    for (const auto& indication : m_spSink->Snapshot()) {
        raised += As<COrluneEventMCSSendData>(indication) ? 1 : 0;
    }
    EXPECT_EQ(raised, static_cast<std::size_t>(kStudents * kDeliveries));
}

// Once a lower node sent its disconnect, the top closes the link as soon as
// it arrives: the node's read of that close and the report of its own write
// may run at the same moment on two I/O threads. The owner hears of one
// close each time, and of no failure.
TEST_F(MCSProviderTest, TheTwoEndsOfALeavingLinkAtOnceMakeOneClose) {
    for (int round = 0; round < kLeaves; ++round) {
        auto lower = MakeController(false);
        TestLink link = JoinLower(*lower);
        link.m_spLink->m_nUserId = 1002;
        ASSERT_TRUE(lower->DisconnectProvider(kDomainId, 1002, orlune::eMCSResultDisconnected));
        RunTogether(2, [&](int t) {
            if (t == 0) {
                lower->OnSentEvent(link.m_spLink, orlune::eDomainDisconnect);
            } else {
                link.m_spLink->OnNetworkError(orlune::eReceiveCompletion, orlune::eEOF, "End of file");
            }
        });
        ASSERT_GT(link.m_spSocket->CloseCount(), 0u);
    }
    const auto indications = m_spSink->Snapshot();
    EXPECT_EQ(COrluneTestIndicationSink::CountOf(indications, orlune::eEventGlobal), static_cast<std::size_t>(kLeaves));
    EXPECT_EQ(COrluneTestIndicationSink::CountOf(indications, orlune::eEventNetworkError), 0u);
}

}  // namespace
