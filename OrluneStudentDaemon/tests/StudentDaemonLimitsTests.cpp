#include <gtest/gtest.h>

#include <chrono>

#include "OrluneLimitPins.h"
#include "OrluneStudentDaemonLimits.h"

using namespace std::chrono_literals;

// The daemon's figures whose behaviour tests would wait the real time (or a
// real logind and polkit); the others are pinned where they are used.
TEST(StudentDaemonLimitsTest, EachFigureIsTheOneTheDaemonNeeds) {
    namespace limits = orlune::limits;
    orlune::test::ExpectLimitPins({
        {"poll interval", limits::kAppPollInterval, 500ms},
        {"logind call timeout", limits::kLogindCallTimeout, 5s},
        {"power authorisation timeout", limits::kPowerAuthorisationTimeout, 30s},
        {"end applications grace", limits::kEndApplicationsGrace, 10s},
        {"polls", limits::kAppPolls, 12},
    });
}
