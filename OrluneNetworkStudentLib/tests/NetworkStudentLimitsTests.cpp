// The student network side's time-outs and paces, whose behaviour tests
// would wait the real time: each figure typed here, so that one that changes
// by mistake fails.

#include <chrono>
#include <cstdint>

#include <gtest/gtest.h>

#include "OrluneNetworkStudentLimits.h"

// A namespace of its own: the suite's sources are compiled in batches.
namespace network_student_limits {

using namespace std::chrono_literals;

TEST(NetworkStudentLimits, EachFigureIsTheOneTheBehaviourNeeds) {
    struct Row {
        const char* name;
        std::chrono::milliseconds product;
        std::chrono::milliseconds typed;
    };
    const Row rows[] = {
        {"classroom socket time-out", orlune::limits::kClassroomSocketTimeout, 10s},
        {"student announce interval", orlune::limits::kStudentAnnounceInterval, 5s},
        {"discovery close wait", orlune::limits::kDiscoveryCloseWait, 5000ms},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.product, row.typed) << row.name;
    }
}

}  // namespace network_student_limits
