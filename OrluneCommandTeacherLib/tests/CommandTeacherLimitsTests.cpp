// The teacher core's limits that no behaviour test pins without waiting
// their real time or flooding a queue: each beside its figure typed out, so
// that a figure changed by mistake fails here.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "OrluneCommandTeacherLimits.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

std::int64_t Ms(milliseconds time) {
    return time.count();
}

}  // namespace

TEST(CommandTeacherLimits, EachLimitHasItsIntendedFigure) {
    namespace limits = orlune::limits;
    struct Row {
        const char* name;
        std::int64_t product;
        std::int64_t typed;
    };
    const Row rows[] = {
        {"discovery queue", static_cast<std::int64_t>(limits::kTeacherDiscoveryQueued), 1024},
        {"announce save interval", Ms(limits::kAnnounceSaveInterval), Ms(seconds{5})},
        {"logged text units", static_cast<std::int64_t>(limits::kLoggedTextUnits), 64},
        {"resolver first delay", Ms(limits::kResolverFirstDelay), Ms(seconds{2})},
        {"resolver interval", Ms(limits::kResolverInterval), Ms(seconds{5})},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.product, row.typed) << row.name;
    }
}
