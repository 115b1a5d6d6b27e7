// The feature controls' limits that no test without an X server can reach,
// and paces no behaviour test can pin without timing: each beside its
// figure typed out, so that a figure changed by mistake fails here.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "OrluneStudentControlLimits.h"

namespace {

using std::chrono::milliseconds;

std::int64_t Ms(milliseconds time) {
    return time.count();
}

}  // namespace

TEST(StudentControlLimits, EachLimitHasItsIntendedFigure) {
    namespace limits = orlune::limits;
    struct Row {
        const char* name;
        std::int64_t product;
        std::int64_t typed;
    };
    const Row rows[] = {
        {"browser scan period", Ms(limits::kBrowserScanPeriod), Ms(milliseconds{50})},
        {"stacking watch period", Ms(limits::kStackingWatchPeriod), Ms(milliseconds{100})},
        {"client search depth", static_cast<std::int64_t>(limits::kClientSearchDepth), 3},
        {"process name bytes", static_cast<std::int64_t>(limits::kProcessNameBytes), 64},
        {"input grab retry", Ms(limits::kInputGrabRetry), Ms(milliseconds{100})},
        {"input grab check", Ms(limits::kInputGrabCheck), Ms(milliseconds{250})},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.product, row.typed) << row.name;
    }
}
