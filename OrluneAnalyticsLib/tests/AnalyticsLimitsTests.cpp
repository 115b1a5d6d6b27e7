// The analytics tracker's limits that no behaviour test can reach without
// waiting their real time: each beside its figure typed out, so that a
// figure changed by mistake fails here.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "OrluneAnalyticsLimits.h"
#include "OrluneAppTrackerSettings.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

std::int64_t Ms(milliseconds time) {
    return time.count();
}

}  // namespace

TEST(AnalyticsLimits, EachLimitHasItsIntendedFigure) {
    namespace limits = orlune::limits;
    const CAppTrackerSettings defaults;
    struct Row {
        const char* name;
        std::int64_t product;
        std::int64_t typed;
    };
    const Row rows[] = {
        {"request time-out", Ms(defaults.m_requestTimeout), Ms(seconds{30})},
        {"shutdown wait", Ms(defaults.m_shutdownWait), Ms(seconds{30})},
        {"logged reason bytes", static_cast<std::int64_t>(limits::kAnalyticsLoggedReasonBytes), 256},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.product, row.typed) << row.name;
    }
}
