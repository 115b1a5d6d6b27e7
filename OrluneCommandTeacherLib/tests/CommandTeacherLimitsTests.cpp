// The teacher core's limits that no behaviour test pins without waiting
// their real time or flooding a queue: each beside its figure typed out, so
// that a figure changed by mistake fails here.

#include <gtest/gtest.h>

#include <chrono>

#include "OrluneCommandTeacherLimits.h"
#include "OrluneLimitPins.h"

TEST(CommandTeacherLimits, EachLimitHasItsIntendedFigure) {
    namespace limits = orlune::limits;
    using std::chrono::seconds;
    orlune::test::ExpectLimitPins({
        {"discovery queue", limits::kTeacherDiscoveryQueued, 1024},
        {"announce save interval", limits::kAnnounceSaveInterval, seconds{5}},
        {"logged text units", limits::kLoggedTextUnits, 64},
        {"resolver first delay", limits::kResolverFirstDelay, seconds{2}},
        {"resolver interval", limits::kResolverInterval, seconds{5}},
    });
}
