// Which sends of a connection the peer has not taken, and which one to time.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneTCPSendWatch.h"

namespace {

constexpr std::uint64_t kKiB = 1024;

// The time-out handed out by NextToTime, or 0 when nothing new is to be timed.
std::uint32_t Next(COrluneTCPSendWatch& watch) {
    std::uint32_t seconds = 0;
    return watch.NextToTime(seconds) ? seconds : 0;
}

TEST(TCPSendWatch, TheOldestSendThePeerHasNotTakenWholeIsTimedOnceEach) {
    COrluneTCPSendWatch watch;
    watch.Add(256 * kKiB, 10);
    watch.Add(256 * kKiB, 11);
    watch.Add(256 * kKiB, 12);
    EXPECT_EQ(Next(watch), 10u);
    EXPECT_EQ(Next(watch), 0u) << "already timed";
    // Part of the first: still the first.
    watch.Acknowledge(256 * kKiB - 1);
    EXPECT_EQ(Next(watch), 0u);
    // The first and the second at once: the third is next.
    watch.Acknowledge(512 * kKiB + 5);
    EXPECT_EQ(Next(watch), 12u);
    EXPECT_EQ(Next(watch), 0u);
    // A new write chain times it again.
    watch.Restart();
    EXPECT_EQ(Next(watch), 12u);
    watch.Acknowledge(768 * kKiB);
    EXPECT_TRUE(watch.IsEmpty());
    EXPECT_EQ(Next(watch), 0u);
}

TEST(TCPSendWatch, SmallSendsBehindTheOldestAreKeptTogetherUpToSixtyFourKilobytes) {
    COrluneTCPSendWatch watch;
    // A flood of messages of 100 bytes: a megabyte of them.
    for (int i = 0; i < 10486; ++i) {
        watch.Add(100, 10);
    }
    // The oldest alone, then records of up to 64 KiB: about sixteen.
    EXPECT_GE(watch.GetRecordCount(), 17u);
    EXPECT_LE(watch.GetRecordCount(), 18u);
    // The oldest is one message of its own: taking it moves the timing on.
    EXPECT_EQ(Next(watch), 10u);
    watch.Acknowledge(100);
    EXPECT_EQ(Next(watch), 10u);
    // The next record ends no later than 64 KiB after it starts.
    watch.Acknowledge(100 + 64 * kKiB);
    EXPECT_EQ(Next(watch), 10u);
}

TEST(TCPSendWatch, SendsWithAnotherTimeOutOrPastTheSizeAreNotKeptTogether) {
    COrluneTCPSendWatch watch;
    watch.Add(1000, 10);
    watch.Add(1000, 10);
    watch.Add(1000, 10);
    watch.Add(1000, 5);
    watch.Add(64 * kKiB, 5);
    EXPECT_EQ(watch.GetRecordCount(), 4u);
    EXPECT_EQ(Next(watch), 10u);
    watch.Acknowledge(3000);
    EXPECT_EQ(Next(watch), 5u);
    watch.Acknowledge(4000);
    EXPECT_EQ(Next(watch), 5u) << "the large one is a record of its own";
}

TEST(TCPSendWatch, ANewConnectionStartsAnEmptyStream) {
    COrluneTCPSendWatch watch;
    watch.Add(5000, 10);
    EXPECT_EQ(Next(watch), 10u);
    watch.Reset();
    EXPECT_TRUE(watch.IsEmpty());
    watch.Add(10, 3);
    watch.Acknowledge(9);
    EXPECT_EQ(Next(watch), 3u);
    watch.Acknowledge(10);
    EXPECT_TRUE(watch.IsEmpty());
}

}  // namespace
