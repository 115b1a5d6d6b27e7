// The feature controls' limits that no test without an X server can reach,
// and paces no behaviour test can pin without timing: each beside its
// figure typed out, so that a figure changed by mistake fails here.

#include <gtest/gtest.h>

#include <chrono>

#include "OrluneLimitPins.h"
#include "OrluneStudentControlLimits.h"

TEST(StudentControlLimits, EachLimitHasItsIntendedFigure) {
    namespace limits = orlune::limits;
    using std::chrono::milliseconds;
    orlune::test::ExpectLimitPins({
        {"browser scan period", limits::kBrowserScanPeriod, milliseconds{50}},
        {"client search depth", limits::kClientSearchDepth, 3},
        {"client search windows", limits::kClientSearchWindows, 512},
        {"process name bytes", limits::kProcessNameBytes, 64},
        {"input grab retry", limits::kInputGrabRetry, milliseconds{100}},
        {"input grab check", limits::kInputGrabCheck, milliseconds{250}},
    });
}
