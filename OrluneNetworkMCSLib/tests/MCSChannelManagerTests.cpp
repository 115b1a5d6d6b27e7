#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneLogCapture.h"
#include "OrluneMCSChannel.h"
#include "OrluneMCSChannelManager.h"

namespace {

enum class Op { User, Static, Assigned, Private, Remove, Admit };

// One step of an allocation scenario: the operation, its id argument
// (Remove, Admit) and what it must give (the id for the creators).
struct Step {
    Op m_eOp;
    std::uint16_t m_nArgument;
    bool m_bResult;
    std::uint16_t m_nId;
};

struct Scenario {
    const char* m_szName;
    std::vector<Step> m_vecSteps;
};

constexpr std::uint16_t kUntouched = 0x1234;

void RunStep(COrluneMCSChannelManager& manager, const Step& step) {
    std::uint16_t id = kUntouched;
    bool result = false;
    switch (step.m_eOp) {
        case Op::User:
            result = manager.CreateUserChannel(id);
            break;
        case Op::Static:
            result = manager.CreateStaticChannel(id);
            break;
        case Op::Assigned:
            result = manager.CreateAssignedChannel(id);
            break;
        case Op::Private:
            result = manager.CreatePrivateChannel(id, 1001);
            break;
        case Op::Remove:
            result = manager.RemoveChannel(step.m_nArgument);
            break;
        case Op::Admit:
            result = manager.ChannelAdmit(step.m_nArgument, 1001, std::uint16_t{1002});
            break;
    }
    EXPECT_EQ(result, step.m_bResult);
    if (step.m_eOp != Op::Remove && step.m_eOp != Op::Admit) {
        EXPECT_EQ(id, step.m_nId);
    }
}

TEST(MCSChannelManagerAllocation, TakesTheLowestFreeIdOfEachRange) {
    const Scenario scenarios[] = {
        {"user ids reuse a released id first",
         {{Op::User, 0, true, 1001},
          {Op::User, 0, true, 1002},
          {Op::Remove, 1001, true, 0},
          {Op::User, 0, true, 1001},
          {Op::User, 0, true, 1003}}},
        {"ranges are disjoint, private and assigned share one",
         {{Op::Static, 0, true, 1},
          {Op::Private, 0, true, 32768},
          {Op::Assigned, 0, true, 32769},
          {Op::Static, 0, true, 2},
          {Op::User, 0, true, 1001},
          {Op::Private, 0, true, 32770},
          {Op::Remove, 32769, true, 0},
          {Op::Private, 0, true, 32769},
          {Op::Assigned, 0, true, 32771}}},
        {"an admitted channel's id is skipped whatever its range",
         {{Op::Admit, 1002, true, 0},
          {Op::Admit, 32768, true, 0},
          {Op::User, 0, true, 1001},
          {Op::User, 0, true, 1003},
          {Op::Assigned, 0, true, 32769}}},
        {"removing what is not there",
         {{Op::Remove, 1001, false, 0},
          {Op::User, 0, true, 1001},
          {Op::Remove, 1001, true, 0},
          {Op::Remove, 1001, false, 0}}},
    };
    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.m_szName);
        COrluneMCSChannelManager manager;
        COrluneLogCapture log;
        for (std::size_t i = 0; i < scenario.m_vecSteps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            RunStep(manager, scenario.m_vecSteps[i]);
        }
        EXPECT_TRUE(log.Records().empty());
    }
}

TEST(MCSChannelManagerAllocation, AnAdmittedChannelAt1500IsSkipped) {
    COrluneMCSChannelManager manager;
    ASSERT_TRUE(manager.ChannelAdmit(1500, 1001, std::uint16_t{1002}));
    std::uint16_t id = 0;
    for (std::uint16_t expected = 1001; expected < 1500; ++expected) {
        ASSERT_TRUE(manager.CreateUserChannel(id));
        ASSERT_EQ(id, expected);
    }
    ASSERT_TRUE(manager.CreateUserChannel(id));
    EXPECT_EQ(id, 1501);
}

// Every range, filled to its end: the next creation fails with the
// generator's line and then the creator's, and leaves the out argument
// alone. 65535 is never handed out.
TEST(MCSChannelManagerAllocation, AFullRangeLogsTwoLinesAndGivesNothing) {
    const struct {
        const char* m_szName;
        Op m_eOp;
        std::uint16_t m_nFirst;
        std::uint16_t m_nLast;
        const char* m_szGenerator;
        const char* m_szCreator;
    } ranges[] = {
        {"static", Op::Static, 1, 1000,
         "COrluneMCSChannelManager::GenerateStaticChannelId - cannot generate channel id.",
         "COrluneMCSChannelManager::CreateStaticChannel - invalid channel id."},
        {"user", Op::User, 1001, 32767, "COrluneMCSChannelManager::GenerateUserId - cannot generate channel id.",
         "COrluneMCSChannelManager::CreateUserChannel - invalid channel id."},
        {"private", Op::Private, 32768, 65534,
         "COrluneMCSChannelManager::GenerateChannelId - cannot generate channel id.",
         "COrluneMCSChannelManager::CreatePrivateChannel - invalid channel id."},
        {"assigned", Op::Assigned, 32768, 65534,
         "COrluneMCSChannelManager::GenerateChannelId - cannot generate channel id.",
         "COrluneMCSChannelManager::CreateAssignedChannel - invalid channel id."},
    };
    for (const auto& range : ranges) {
        SCOPED_TRACE(range.m_szName);
        COrluneMCSChannelManager manager;
        // Admission places a channel under any id without probing.
        for (std::uint32_t id = range.m_nFirst; id <= range.m_nLast; ++id) {
            ASSERT_TRUE(manager.ChannelAdmit(static_cast<std::uint16_t>(id), 1001, std::uint16_t{1}));
        }
        COrluneLogCapture log;
        RunStep(manager, {range.m_eOp, 0, false, kUntouched});
        const auto& records = log.Records();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].strSeverity, "ERROR");
        EXPECT_EQ(records[0].strText, range.m_szGenerator);
        EXPECT_EQ(records[1].strSeverity, "ERROR");
        EXPECT_EQ(records[1].strText, range.m_szCreator);
        EXPECT_FALSE(manager.IsChannelAdmitted(65535));
    }
}

TEST(MCSChannelManagerAllocation, StaticIdsRunOutAfterAThousand) {
    COrluneMCSChannelManager manager;
    std::uint16_t id = 0;
    for (std::uint16_t expected = 1; expected <= 1000; ++expected) {
        ASSERT_TRUE(manager.CreateStaticChannel(id));
        ASSERT_EQ(id, expected);
    }
    COrluneLogCapture log;
    id = kUntouched;
    EXPECT_FALSE(manager.CreateStaticChannel(id));
    EXPECT_EQ(id, kUntouched);
    EXPECT_EQ(log.Records().size(), 2u);
    // The other ranges are untouched by it.
    EXPECT_TRUE(manager.CreateUserChannel(id));
    EXPECT_EQ(id, 1001);
}

TEST(MCSChannelManagerAdmission, AnAbsentChannelIsCreatedPrivateUnderExactlyThatId) {
    COrluneMCSChannelManager manager;
    EXPECT_FALSE(manager.IsChannelAdmitted(0x8005));
    EXPECT_TRUE(manager.ChannelAdmit(0x8005, 1001, std::vector<std::uint16_t>{5, 5, 3}));
    EXPECT_TRUE(manager.IsChannelAdmitted(0x8005));
    const struct {
        std::uint16_t m_nUser;
        bool m_bAdmitted;
    } users[] = {{3, true}, {5, true}, {4, false}, {1001, false}};
    for (const auto& user : users) {
        EXPECT_EQ(manager.IsUserAdmitted(0x8005, user.m_nUser), user.m_bAdmitted) << user.m_nUser;
    }
    // Another owner admits more: the set grows.
    EXPECT_TRUE(manager.ChannelAdmit(0x8005, 1002, std::uint16_t{4}));
    EXPECT_TRUE(manager.IsUserAdmitted(0x8005, 4));
    EXPECT_TRUE(manager.IsUserAdmitted(0x8005, 3));
}

TEST(MCSChannelManagerAdmission, AdmittingToAUserIdChannelFailsWithTwoLines) {
    COrluneMCSChannelManager manager;
    std::uint16_t id = 0;
    ASSERT_TRUE(manager.CreateUserChannel(id));
    COrluneLogCapture log;
    EXPECT_FALSE(manager.ChannelAdmit(id, 1001, std::uint16_t{1002}));
    const auto& records = log.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].strText, "COrluneMCSChannel::SetManagerId failed. Not a private channel");
    EXPECT_EQ(records[1].strText,
              "COrluneMCSChannelManager::ChannelAdmit failed to admit users for channel with id 1001");
    EXPECT_FALSE(manager.IsChannelAdmitted(id));
}

TEST(MCSChannelManagerAdmission, ChannelsThatAreNotPrivateAdmitAnybody) {
    COrluneMCSChannelManager manager;
    std::uint16_t userChannel = 0;
    std::uint16_t staticChannel = 0;
    std::uint16_t assignedChannel = 0;
    std::uint16_t privateChannel = 0;
    ASSERT_TRUE(manager.CreateUserChannel(userChannel));
    ASSERT_TRUE(manager.CreateStaticChannel(staticChannel));
    ASSERT_TRUE(manager.CreateAssignedChannel(assignedChannel));
    ASSERT_TRUE(manager.CreatePrivateChannel(privateChannel, 1001));
    const struct {
        std::uint16_t m_nChannel;
        bool m_bAnybody;
        bool m_bPrivate;
    } channels[] = {
        {userChannel, true, false},    {staticChannel, true, false}, {assignedChannel, true, false},
        {privateChannel, false, true}, {4242, false, false},         {0, false, false},
    };
    for (const auto& channel : channels) {
        SCOPED_TRACE(channel.m_nChannel);
        EXPECT_EQ(manager.IsUserAdmitted(channel.m_nChannel, 1002), channel.m_bAnybody);
        EXPECT_EQ(manager.IsUserAdmitted(channel.m_nChannel, 7), channel.m_bAnybody);
        EXPECT_EQ(manager.IsChannelAdmitted(channel.m_nChannel), channel.m_bPrivate);
    }
}

TEST(MCSChannelManagerAdmission, ExpellingTheLastUserRemovesTheChannel) {
    COrluneMCSChannelManager manager;
    ASSERT_TRUE(manager.ChannelAdmit(0x8000, 1001, std::vector<std::uint16_t>{1002, 1003}));
    EXPECT_TRUE(manager.ChannelExpel(0x8000, {1009}));
    EXPECT_TRUE(manager.IsUserAdmitted(0x8000, 1002));
    EXPECT_TRUE(manager.ChannelExpel(0x8000, {1002}));
    EXPECT_TRUE(manager.IsChannelAdmitted(0x8000));
    EXPECT_FALSE(manager.IsUserAdmitted(0x8000, 1002));
    EXPECT_TRUE(manager.IsUserAdmitted(0x8000, 1003));
    EXPECT_TRUE(manager.ChannelExpel(0x8000, {1003}));
    EXPECT_FALSE(manager.IsChannelAdmitted(0x8000));

    COrluneLogCapture log;
    EXPECT_FALSE(manager.ChannelExpel(0x8000, {1003}));
    EXPECT_EQ(log.Count("ERROR", "COrluneMCSChannelManager::ChannelExpel failed. Channel 32768 not found"), 1u);
}

TEST(MCSChannelManagerAdmission, ExpelRemovesAChannelWhoseSetIsEmptyWhateverItsType) {
    COrluneMCSChannelManager manager;
    std::uint16_t id = 0;
    ASSERT_TRUE(manager.CreateUserChannel(id));
    EXPECT_TRUE(manager.ChannelExpel(id, {}));
    EXPECT_FALSE(manager.IsUserAdmitted(id, 1002));
    EXPECT_FALSE(manager.RemoveChannel(id));
}

TEST(MCSChannelManagerAdmission, AUserThatLeftPassesNothingToTheNextHolderOfItsId) {
    COrluneMCSChannelManager manager;
    std::uint16_t leaver = 0;
    std::uint16_t stayer = 0;
    ASSERT_TRUE(manager.CreateUserChannel(leaver));
    ASSERT_TRUE(manager.CreateUserChannel(stayer));
    ASSERT_TRUE(manager.AnnounceAdmission(0x8000, 1001, {leaver, stayer}));
    ASSERT_TRUE(manager.JoinAnnounced(0x8000, leaver));
    ASSERT_TRUE(manager.AnnounceAdmission(0x8001, 1001, {leaver}));

    ASSERT_TRUE(manager.RemoveChannel(leaver));
    std::uint16_t next = 0;
    ASSERT_TRUE(manager.CreateUserChannel(next));
    ASSERT_EQ(next, leaver);

    EXPECT_FALSE(manager.IsUserAdmitted(0x8000, next));
    EXPECT_FALSE(manager.JoinAnnounced(0x8000, next));
    EXPECT_FALSE(manager.JoinAnnounced(0x8001, next));
    // The others keep what they were told, and the channels stay.
    EXPECT_TRUE(manager.JoinAnnounced(0x8000, stayer));
    EXPECT_TRUE(manager.IsChannelAdmitted(0x8001));
}

TEST(MCSChannelManagerAdmission, UserIdChannelsAreKnownByTheirNumberAlone) {
    const struct {
        std::uint16_t m_nId;
        bool m_bUserId;
    } cases[] = {{0, false},    {1000, false},  {1001, true},   {1500, true},
                 {32767, true}, {32768, false}, {65534, false}, {65535, false}};
    for (const auto& testCase : cases) {
        EXPECT_EQ(COrluneMCSChannelManager::IsUserIdChannel(testCase.m_nId), testCase.m_bUserId) << testCase.m_nId;
    }
}

TEST(MCSChannel, OnlyAPrivateChannelTakesAManager) {
    COrluneMCSChannel privateChannel(0x8000, COrluneMCSChannel::ePrivateChannel);
    EXPECT_EQ(privateChannel.GetManagerId(), 0xFFFF);
    EXPECT_TRUE(privateChannel.SetManagerId(1001));
    EXPECT_EQ(privateChannel.GetManagerId(), 1001);
    EXPECT_TRUE(privateChannel.SetManagerId(1002));
    EXPECT_EQ(privateChannel.GetManagerId(), 1002);

    for (auto type :
         {COrluneMCSChannel::eStaticChannel, COrluneMCSChannel::eUserIdChannel, COrluneMCSChannel::eAssignedChannel}) {
        COrluneMCSChannel channel(7, type);
        COrluneLogCapture log;
        EXPECT_FALSE(channel.SetManagerId(1001));
        EXPECT_EQ(channel.GetManagerId(), 0xFFFF);
        EXPECT_EQ(log.Count("ERROR", "COrluneMCSChannel::SetManagerId failed. Not a private channel"), 1u);
        EXPECT_EQ(channel.GetChannelId(), 7);
        EXPECT_EQ(channel.GetChannelType(), type);
    }
}

TEST(MCSChannel, AdmitAndExpelKeepEachUserOnce) {
    COrluneMCSChannel channel(0x8000, COrluneMCSChannel::ePrivateChannel);
    EXPECT_TRUE(channel.AdmitUsers({5, 5, 3}));
    EXPECT_TRUE(channel.IsUserAdmitted(5));
    EXPECT_TRUE(channel.IsUserAdmitted(3));
    EXPECT_TRUE(channel.ExpelUsers({5}));
    EXPECT_FALSE(channel.IsUserAdmitted(5));
    EXPECT_TRUE(channel.IsUserAdmitted(3));
    EXPECT_TRUE(channel.ExpelUsers({9}));
    EXPECT_TRUE(channel.HasAdmittedUsers());
}

}  // namespace
