// The logger's limits that no behaviour test pins (a console line is cut
// only on a terminal or pipe the test does not own): each beside its figure
// typed out, so that a figure changed by mistake fails here.

#include <gtest/gtest.h>

#include "OrluneBoostLoggerLimits.h"
#include "OrluneLimitPins.h"

TEST(BoostLoggerLimits, EachLimitHasItsIntendedFigure) {
    orlune::test::ExpectLimitPins({
        {"console line bytes", orlune::limits::kConsoleLineBytes, 4096},
    });
}
