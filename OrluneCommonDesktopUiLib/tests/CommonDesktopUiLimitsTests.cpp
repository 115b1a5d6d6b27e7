#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>

#include "OrluneCommonDesktopUiLimits.h"
#include "OrluneLimitPins.h"

using namespace std::chrono_literals;

// The demo display's figures: how many displays it covers and how long it
// waits for a burst of display changes to settle.
TEST(CommonDesktopUiLimitsTest, EachFigureIsTheOneTheDemoDisplayNeeds) {
    orlune::test::ExpectLimitPins({
        {"demo displays", orlune::limits::kDemoDisplays, std::size_t{16}},
        {"demo reconfigure quiet", orlune::limits::kDemoReconfigureQuiet, 250ms},
    });
}
