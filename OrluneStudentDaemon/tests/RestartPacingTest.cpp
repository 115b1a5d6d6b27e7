#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "RestartPacing.h"

using namespace std::chrono_literals;

namespace {

struct CEnd {
    std::chrono::milliseconds lifetime;
    std::chrono::milliseconds pause;
};

}  // namespace

// Copies ending one after another, each with the pause before the next
// decision; steady life 10 s, pauses from 2 s doubled up to 60 s.
TEST(RestartPacingTest, QuickEndsInARowWaitLongerUntilASteadyCopyEndsTheRun) {
    const std::vector<CEnd> ends = {
        {1s, 0s},       // one end right after the start: at once, as any end
        {1s, 2s},       // the second in a row waits the first pause
        {500ms, 4s},    // then twice as long each time
        {0s, 8s},       //
        {9999ms, 16s},  // just short of the steady life still counts as quick
        {1s, 32s},      //
        {1s, 60s},      // 64 s, held at the cap
        {1s, 60s},      // and stays there
        {10s, 0s},      // a copy that ran its steady life ends the run
        {1s, 0s},       // so the next quick end starts a new one
        {1s, 2s},       //
        {1h, 0s},       //
    };
    CRestartPacing pacing;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        EXPECT_EQ(pacing.OnEnded(ends[i].lifetime), ends[i].pause) << "end " << i;
    }
}

TEST(RestartPacingTest, ResetForgetsTheQuickEnds) {
    CRestartPacing pacing({10s, 2s, 60s});
    pacing.OnEnded(1s);
    pacing.OnEnded(1s);
    EXPECT_EQ(pacing.GetQuickEnds(), 2u);
    pacing.Reset();
    EXPECT_EQ(pacing.GetQuickEnds(), 0u);
    EXPECT_EQ(pacing.OnEnded(1s), 0s);
    EXPECT_EQ(pacing.OnEnded(1s), 2s);
}

TEST(RestartPacingTest, TheCapHoldsHoweverLongTheRun) {
    CRestartPacing pacing({10s, 2s, 60s});
    std::chrono::milliseconds pause{};
    for (int i = 0; i < 100000; ++i) {
        pause = pacing.OnEnded(0s);
    }
    EXPECT_EQ(pause, 60s);
}
