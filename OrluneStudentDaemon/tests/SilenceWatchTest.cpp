#include <gtest/gtest.h>

#include <chrono>

#include "CSilenceWatch.h"

using namespace std::chrono_literals;

namespace {

const CSilenceWatch::Clock::time_point kStart{1000s};

}  // namespace

// The daemon's own grace: a copy silent for a whole minute is stuck, one
// that spoke within the minute is not.
TEST(SilenceWatchTest, AWatchedCopyIsSilentAfterAMinuteWithoutAWord) {
    CSilenceWatch watch;
    watch.Watch(100, kStart);
    EXPECT_FALSE(watch.IsSilent(kStart + 59999ms));
    EXPECT_TRUE(watch.IsSilent(kStart + 60s));
    EXPECT_EQ(watch.GetDeadline(), kStart + 60s);

    watch.HeardFrom(100, kStart + 50s);
    EXPECT_FALSE(watch.IsSilent(kStart + 109s));
    EXPECT_TRUE(watch.IsSilent(kStart + 110s));
}

// The application speaks every ten seconds: over ten minutes of its
// heartbeat the copy is never silent.
TEST(SilenceWatchTest, ACopySpeakingEveryTenSecondsIsNeverSilent) {
    CSilenceWatch watch;
    watch.Watch(100, kStart);
    for (auto at = kStart; at < kStart + 600s; at += 10s) {
        watch.HeardFrom(100, at);
        EXPECT_FALSE(watch.IsSilent(at + 10s));
    }
}

// A pupil's other process, or any other peer the daemon accepts, speaking
// does not keep a stuck copy alive.
TEST(SilenceWatchTest, OnlyTheWatchedCopysOwnWordsCount) {
    CSilenceWatch watch;
    watch.Watch(100, kStart);
    for (const pid_t nOther : {200, 0, 101}) {
        watch.HeardFrom(nOther, kStart + 30s);
    }
    EXPECT_TRUE(watch.IsSilent(kStart + 60s));
}

// A new decision that finds the same copy again does not forgive its
// silence so far; another copy starts from the moment it is watched.
TEST(SilenceWatchTest, ACopyWatchedAgainKeepsItsSilenceAndANewCopyStartsAfresh) {
    CSilenceWatch watch;
    watch.Watch(100, kStart);
    watch.Stop();
    EXPECT_FALSE(watch.IsSilent(kStart + 61s));  // nothing watched
    watch.Watch(100, kStart + 50s);
    EXPECT_TRUE(watch.IsSilent(kStart + 60s));

    watch.Watch(300, kStart + 70s);
    EXPECT_FALSE(watch.IsSilent(kStart + 129s));
    EXPECT_TRUE(watch.IsSilent(kStart + 130s));
}
