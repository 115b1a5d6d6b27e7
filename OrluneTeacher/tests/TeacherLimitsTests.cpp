#include <gtest/gtest.h>

#include <chrono>

#include "OrluneTeacherLimits.h"

using namespace std::chrono_literals;

namespace {

struct CTimeLimit {
    const char* name;
    std::chrono::milliseconds product;
    std::chrono::milliseconds typed;
};

}  // namespace

// The application's times that no behaviour test meets without a keypad, a
// stuck core or a demo that does not stop; the pictures' and the dragged
// payload's bounds and the thumbnails' pace are pinned by the tests of their
// behaviour.
TEST(TeacherLimitsTest, EachFigureIsTheOneTheApplicationNeeds) {
    namespace limits = orlune::limits;
    const CTimeLimit times[] = {
        {"keypad poll period", limits::kKeypadPollPeriod, 2s},
        {"keypad read timeout", limits::kKeypadReadTimeout, 100ms},
        {"class end wait", limits::kClassEndWait, 5s},
        {"class end step", limits::kClassEndStep, 5ms},
        {"demo stop bound", limits::kDemoStopBound, 5s},
    };
    for (const CTimeLimit& limit : times) {
        EXPECT_EQ(limit.product, limit.typed) << limit.name;
    }
}
