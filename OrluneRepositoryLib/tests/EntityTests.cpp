#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <type_traits>

#include "OrluneEntityInfoImpl.h"
#include "OrluneEntityTimestampImpl.h"
#include "TestEntities.h"

namespace {

bool IsGuidText(const std::string& strId) {
    static const std::regex guid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    return std::regex_match(strId, guid);
}

TEST(EntityUser, NewStudentsGetDistinctUpperCaseGuidIds) {
    COrluneEntityUserImpl first;
    COrluneEntityUserImpl second;
    EXPECT_TRUE(IsGuidText(first.GetId())) << first.GetId();
    EXPECT_TRUE(IsGuidText(second.GetId())) << second.GetId();
    EXPECT_NE(first.GetId(), second.GetId());
}

TEST(EntityUser, NewStudentHasEveryFlagFalseAndEveryTextEmpty) {
    COrluneEntityUserImpl user;
    EXPECT_FALSE(user.GetSelected());
    EXPECT_FALSE(user.GetPersistent());
    EXPECT_FALSE(user.GetConnected());
    EXPECT_FALSE(user.GetDismissed());
    EXPECT_TRUE(user.GetUsername().empty());
    EXPECT_TRUE(user.GetFirstname().empty());
    EXPECT_TRUE(user.GetLastname().empty());
    EXPECT_TRUE(user.GetNickname().empty());
    EXPECT_TRUE(user.GetEmail().empty());
    EXPECT_TRUE(user.GetPassword().empty());
}

TEST(EntityUser, ValuesAreStoredUnchanged) {
    COrluneEntityUserImpl user;
    const orlune::q_string strOdd{u'\0', u'a', char16_t(0xD800), u' ', u'b'};
    user.SetId("not-a-guid");
    user.SetUsername(strOdd);
    user.SetPassword(u"secret");
    EXPECT_EQ(user.GetId(), "not-a-guid");
    EXPECT_EQ(user.GetUsername(), strOdd);
    EXPECT_EQ(user.GetPassword(), u"secret");
}

TEST(EntityInfo, NewInformationIsAllZeroAndEmpty) {
    COrluneEntityInfoImpl info;
    EXPECT_EQ(info.GetMCSId(), 0);
    EXPECT_EQ(info.GetIPAddress(), 0u);
    EXPECT_EQ(info.GetMACAddress(), 0u);
    EXPECT_EQ(info.GetAppBuild(), 0u);
    EXPECT_EQ(info.GetAppType(), static_cast<orlune::ApplicationType>(0));
    EXPECT_TRUE(info.GetMachineName().empty());
    EXPECT_TRUE(info.GetMachineId().empty());
}

TEST(EntityInfo, KeepsFullWidthValuesAndUnknownApplicationTypes) {
    COrluneEntityInfoImpl info;
    info.SetMCSId(0xFFFF);
    info.SetIPAddress(0xFFFFFFFFu);
    info.SetMACAddress(0xFFFFFFFFFFFFFFFFull);
    info.SetAppType(static_cast<orlune::ApplicationType>(0xDEADBEEFu));
    EXPECT_EQ(info.GetMCSId(), 0xFFFF);
    EXPECT_EQ(info.GetIPAddress(), 0xFFFFFFFFu);
    EXPECT_EQ(info.GetMACAddress(), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(static_cast<std::uint32_t>(info.GetAppType()), 0xDEADBEEFu);
    info.SetMCSId(0);
    EXPECT_EQ(info.GetMCSId(), 0);
}

// A wall-clock change must not age a classroom out nor keep it.
static_assert(std::is_same_v<COrluneEntityTimestampImpl::Clock, std::chrono::steady_clock>);

struct DurationCase {
    long long nElapsedMicroseconds;
    long long nExpectedMilliseconds;
};

class TimestampDuration : public testing::TestWithParam<DurationCase> {};

TEST_P(TimestampDuration, TruncatesToWholeMilliseconds) {
    CSteppedClassroom classroom;
    classroom.Advance(std::chrono::microseconds(GetParam().nElapsedMicroseconds));
    EXPECT_EQ(classroom.GetDuration(), GetParam().nExpectedMilliseconds);
}

INSTANTIATE_TEST_SUITE_P(Entity, TimestampDuration,
                         testing::Values(DurationCase{0, 0}, DurationCase{999, 0}, DurationCase{1000, 1},
                                         DurationCase{1999, 1}, DurationCase{2000, 2},
                                         DurationCase{180'000'999, 180'000}));

TEST(EntityTimestamp, RefreshRestartsTheStamp) {
    CSteppedClassroom classroom;
    classroom.Advance(std::chrono::seconds(7));
    EXPECT_EQ(classroom.GetDuration(), 7000);
    classroom.RefreshDuration();
    EXPECT_EQ(classroom.GetDuration(), 0);
    classroom.Advance(std::chrono::microseconds(1500));
    EXPECT_EQ(classroom.GetDuration(), 1);
}

TEST(EntityTimestamp, RealClockStartsNearZeroAndNeverRunsBackwards) {
    COrluneEntityTimestampImpl stamp;
    const auto nFirst = stamp.GetDuration();
    EXPECT_GE(nFirst, 0);
    EXPECT_LT(nFirst, 1000);
    EXPECT_GE(stamp.GetDuration(), nFirst);
}

}  // namespace
