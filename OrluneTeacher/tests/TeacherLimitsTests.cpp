#include <gtest/gtest.h>

#include <chrono>

#include "OrluneLimitPins.h"
#include "OrluneTeacherLimits.h"

using namespace std::chrono_literals;

// The application's times that no behaviour test meets without a keypad, a
// stuck core or a demo that does not stop; the pictures' and the dragged
// payload's bounds and the thumbnails' pace are pinned by the tests of their
// behaviour.
TEST(TeacherLimitsTest, EachFigureIsTheOneTheApplicationNeeds) {
    namespace limits = orlune::limits;
    orlune::test::ExpectLimitPins({
        {"keypad poll period", limits::kKeypadPollPeriod, 2s},
        {"keypad read timeout", limits::kKeypadReadTimeout, 100ms},
        {"class end wait", limits::kClassEndWait, 5s},
        {"class end step", limits::kClassEndStep, 5ms},
        {"demo stop bound", limits::kDemoStopBound, 5s},
    });
}
