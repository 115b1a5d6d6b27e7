#include <gtest/gtest.h>

#include <chrono>

#include "ipc/OrluneIPCConnectRate.h"

using namespace std::chrono_literals;

namespace {

TEST(IPCConnectRateTest, EachUserHasABudgetThatRefillsEvenlyOverThePeriodAndNeverGrowsBeyondIt) {
    COrluneIPCConnectRate rate(4, 8s);
    const auto start = COrluneIPCConnectRate::Clock::now();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(rate.Take(1, start)) << i;
    }
    EXPECT_FALSE(rate.Take(1, start));
    EXPECT_TRUE(rate.Take(2, start));  // a budget per user
    // One connection comes back every 2 s.
    EXPECT_FALSE(rate.Take(1, start + 1s));
    EXPECT_TRUE(rate.Take(1, start + 2s));
    EXPECT_FALSE(rate.Take(1, start + 2s));
    // A long pause gives back the budget, no more.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(rate.Take(1, start + 1h)) << i;
    }
    EXPECT_FALSE(rate.Take(1, start + 1h));
}

TEST(IPCConnectRateTest, ASpentBudgetIsKeptAmongManyUsers) {
    COrluneIPCConnectRate rate(1, 10s);
    const auto start = COrluneIPCConnectRate::Clock::now();
    EXPECT_TRUE(rate.Take(7, start));
    for (uid_t nUid = 1000; nUid < 1200; ++nUid) {
        EXPECT_TRUE(rate.Take(nUid, start + 1s));
    }
    EXPECT_FALSE(rate.Take(7, start + 2s));
    EXPECT_TRUE(rate.Take(7, start + 10s));
}

}  // namespace
