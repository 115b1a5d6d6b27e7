// The student core's limits that no behaviour test can reach without
// waiting their real time: each beside its figure typed out, so that a
// figure changed by mistake fails here.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "OrluneCommandStudentLimits.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

std::int64_t Ms(milliseconds time) {
    return time.count();
}

}  // namespace

TEST(CommandStudentLimits, EachLimitHasItsIntendedFigure) {
    namespace limits = orlune::limits;
    struct Row {
        const char* name;
        std::int64_t product;
        std::int64_t typed;
    };
    const Row rows[] = {
        {"rejoin grace", Ms(limits::kRejoinGrace), Ms(seconds{2})},
        {"rejoin step", Ms(limits::kRejoinStep), Ms(milliseconds{100})},
        {"classroom refresh interval", Ms(limits::kClassroomRefreshInterval), Ms(seconds{10})},
        {"classroom age", Ms(limits::kClassroomMaxAge), Ms(seconds{10})},
        {"leave wait", Ms(limits::kLeaveWait), Ms(seconds{3})},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.product, row.typed) << row.name;
    }
}
