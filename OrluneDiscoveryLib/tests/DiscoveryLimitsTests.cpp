// The discovery library's limits that no behaviour test can reach without
// waiting their real time: each beside its figure typed out, so that a
// figure changed by mistake fails here.

#include <gtest/gtest.h>

#include <chrono>

#include "OrluneDiscoveryLimits.h"
#include "OrluneLimitPins.h"

TEST(DiscoveryLimits, EachLimitHasItsIntendedFigure) {
    namespace limits = orlune::limits;
    using std::chrono::seconds;
    orlune::test::ExpectLimitPins({
        {"service resolve time-out", limits::kServiceResolveTimeout, seconds{10}},
        {"teacher announce tick", limits::kTeacherAnnounceTick, seconds{2}},
        {"teacher goodbye wait (ms)", limits::kTeacherGoodbyeWait, std::chrono::milliseconds{2000}},
    });
}
