// The analytics tracker's limits that no behaviour test can reach without
// waiting their real time: each beside its figure typed out, so that a
// figure changed by mistake fails here.

#include <gtest/gtest.h>

#include <chrono>

#include "OrluneAnalyticsLimits.h"
#include "OrluneAppTrackerSettings.h"
#include "OrluneLimitPins.h"

TEST(AnalyticsLimits, EachLimitHasItsIntendedFigure) {
    namespace limits = orlune::limits;
    using std::chrono::seconds;
    const CAppTrackerSettings defaults;
    orlune::test::ExpectLimitPins({
        {"request time-out", defaults.m_requestTimeout, seconds{30}},
        {"shutdown wait", defaults.m_shutdownWait, seconds{30}},
        {"logged reason bytes", limits::kAnalyticsLoggedReasonBytes, 256},
    });
}
