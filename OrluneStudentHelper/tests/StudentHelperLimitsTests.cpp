#include <gtest/gtest.h>

#include <chrono>

#include "OrluneLimitPins.h"
#include "OrluneStudentHelperLimits.h"

using namespace std::chrono_literals;

// The helper's times, whose behaviour tests run with shorter ones given at
// start; the request bound is pinned by the tool's tests.
TEST(StudentHelperLimitsTest, EachFigureIsTheOneTheHelperNeeds) {
    namespace limits = orlune::limits;
    orlune::test::ExpectLimitPins({
        {"minimum lifetime", limits::kHelperMinimumLifetime, 10s},
        {"idle time", limits::kHelperIdleTime, 30s},
        {"idle check interval", limits::kHelperIdleCheckInterval, 1s},
    });
}
