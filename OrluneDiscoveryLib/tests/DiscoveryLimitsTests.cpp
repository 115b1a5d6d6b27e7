// The discovery library's limits that no behaviour test can reach without
// waiting their real time: each beside its figure typed out, so that a
// figure changed by mistake fails here.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "OrluneDiscoveryLimits.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

std::int64_t Ms(milliseconds time) {
    return time.count();
}

}  // namespace

TEST(DiscoveryLimits, EachLimitHasItsIntendedFigure) {
    namespace limits = orlune::limits;
    struct Row {
        const char* name;
        std::int64_t product;
        std::int64_t typed;
    };
    const Row rows[] = {
        {"service resolve time-out", Ms(limits::kServiceResolveTimeout), Ms(seconds{10})},
        {"teacher announce tick", Ms(limits::kTeacherAnnounceTick), Ms(seconds{2})},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.product, row.typed) << row.name;
    }
}
