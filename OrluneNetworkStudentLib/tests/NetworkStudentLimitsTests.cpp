// The student network side's time-outs and paces, whose behaviour tests
// would wait the real time: each figure typed here, so that one that changes
// by mistake fails.

#include <chrono>

#include <gtest/gtest.h>

#include "OrluneLimitPins.h"
#include "OrluneNetworkStudentLimits.h"

TEST(NetworkStudentLimits, EachFigureIsTheOneTheBehaviourNeeds) {
    using namespace std::chrono_literals;
    orlune::test::ExpectLimitPins({
        {"classroom socket time-out", orlune::limits::kClassroomSocketTimeout, 10s},
        {"student announce interval", orlune::limits::kStudentAnnounceInterval, 5s},
        {"discovery close wait", orlune::limits::kDiscoveryCloseWait, 5000ms},
    });
}
