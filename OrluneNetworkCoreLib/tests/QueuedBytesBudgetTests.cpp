// The budget many connections' send queues share: each address is held to
// its share, all together to the budget, and an address that holds little
// is not kept out by a few that hold much.

#include <cstdint>

#include <gtest/gtest.h>

#include "OrluneQueuedBytesBudget.h"

namespace {

constexpr std::uint32_t kFirst = 0x0100000A;
constexpr std::uint32_t kSecond = 0x0200000A;
constexpr std::uint32_t kThird = 0x0300000A;
constexpr std::uint32_t kFourth = 0x0400000A;

TEST(QueuedBytesBudget, AnAddressIsHeldToItsShareWhateverTheBudgetLeaves) {
    COrluneQueuedBytesBudget budget(1000, 400);
    EXPECT_TRUE(budget.Charge(kFirst, 300));
    EXPECT_TRUE(budget.Charge(kFirst, 100));
    EXPECT_FALSE(budget.Charge(kFirst, 1)) << "400 is the share";
    EXPECT_TRUE(budget.Charge(kSecond, 400)) << "another address has its own";
    EXPECT_EQ(budget.GetHeld(kFirst), 400u);
    EXPECT_EQ(budget.GetHeld(), 800u);
    budget.Refund(kFirst, 100);
    EXPECT_TRUE(budget.Charge(kFirst, 100));
}

TEST(QueuedBytesBudget, ABudgetFilledByAFewLeavesAnEvenPartToAnAddressThatHoldsLittle) {
    COrluneQueuedBytesBudget budget(1000, 500);
    ASSERT_TRUE(budget.Charge(kFirst, 500));
    ASSERT_TRUE(budget.Charge(kSecond, 500));
    // Full: a third address may go on to an even part of the budget (333),
    // into an overdraft of one share.
    EXPECT_TRUE(budget.Charge(kThird, 300));
    EXPECT_FALSE(budget.Charge(kThird, 100)) << "beyond its even part";
    // An address that holds more than an even part gets nothing past the
    // budget, even after it gave some back.
    budget.Refund(kFirst, 10);
    EXPECT_FALSE(budget.Charge(kFirst, 10));
    // A fourth: an even part is 250 now, and the overdraft ends at 1500.
    EXPECT_TRUE(budget.Charge(kFourth, 210));
    EXPECT_EQ(budget.GetHeld(), 1500u);
    EXPECT_FALSE(budget.Charge(kFourth, 1)) << "the budget and one share in all";
    EXPECT_EQ(budget.GetPeak(), 1500u);
}

// A newcomer to a full budget is one more holder: its first charge may
// take an even part among all holders counting itself, not among those
// that were there before it.
TEST(QueuedBytesBudget, ANewcomerToAFullBudgetCountsItselfInTheEvenPart) {
    constexpr std::uint32_t kAddresses[] = {kFirst, kSecond, kThird};
    const struct {
        std::size_t nHolders;  // holding 1200 between them
        std::uint64_t nEvenWithNewcomer;
    } cases[] = {
        {1, 600},  // 1200 / 2, where 1200 / 1 would let it take its whole share
        {2, 400},  // 1200 / 3, not 600
        {3, 300},  // 1200 / 4, not 400
    };
    for (const auto& c : cases) {
        COrluneQueuedBytesBudget budget(1200, 1200);
        for (std::size_t i = 0; i < c.nHolders; ++i) {
            ASSERT_TRUE(budget.Charge(kAddresses[i], 1200 / c.nHolders));
        }
        ASSERT_EQ(budget.GetHeld(), 1200u);
        EXPECT_FALSE(budget.Charge(kFourth, c.nEvenWithNewcomer + 1)) << c.nHolders << " holders";
        EXPECT_EQ(budget.GetHeld(kFourth), 0u) << c.nHolders << " holders";
        EXPECT_EQ(budget.GetAddressCount(), c.nHolders) << "a refused newcomer is not kept";
        EXPECT_TRUE(budget.Charge(kFourth, c.nEvenWithNewcomer)) << c.nHolders << " holders";
    }
}

TEST(QueuedBytesBudget, AnAddressThatHoldsNothingIsForgotten) {
    COrluneQueuedBytesBudget budget(1000, 400);
    ASSERT_TRUE(budget.Charge(kFirst, 300));
    ASSERT_TRUE(budget.Charge(kSecond, 1));
    EXPECT_EQ(budget.GetAddressCount(), 2u);
    budget.Refund(kFirst, 300);
    budget.Refund(kSecond, 1);
    EXPECT_EQ(budget.GetAddressCount(), 0u);
    EXPECT_EQ(budget.GetHeld(), 0u);
    // A refund of what was never charged changes nothing.
    budget.Refund(kThird, 50);
    EXPECT_EQ(budget.GetHeld(), 0u);
    EXPECT_EQ(budget.GetPeak(), 301u);
    budget.ResetPeak();
    EXPECT_EQ(budget.GetPeak(), 0u);
}

}  // namespace
