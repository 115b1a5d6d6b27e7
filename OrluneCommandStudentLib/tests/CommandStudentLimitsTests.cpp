// The student core's limits that no behaviour test can reach without
// waiting their real time: each beside its figure typed out, so that a
// figure changed by mistake fails here.

#include <gtest/gtest.h>

#include <chrono>

#include "OrluneCommandStudentLimits.h"
#include "OrluneLimitPins.h"

TEST(CommandStudentLimits, EachLimitHasItsIntendedFigure) {
    namespace limits = orlune::limits;
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    orlune::test::ExpectLimitPins({
        {"rejoin grace", limits::kRejoinGrace, seconds{2}},
        {"rejoin step", limits::kRejoinStep, milliseconds{100}},
        {"classroom refresh interval", limits::kClassroomRefreshInterval, seconds{10}},
        {"classroom age", limits::kClassroomMaxAge, seconds{10}},
        {"leave wait", limits::kLeaveWait, seconds{3}},
    });
}
