// The classroom connector's limits that a behaviour test would meet only by
// waiting their real time: each typed here, so that one changed by mistake
// fails.

#include <chrono>

#include <gtest/gtest.h>

#include "OrluneLimitPins.h"
#include "OrluneNetworkTeacherLimits.h"

TEST(NetworkTeacherLimits, EachLimitHasItsFigure) {
    using std::chrono::seconds;
    orlune::test::ExpectLimitPins({
        {"time-out of a classroom link", orlune::limits::kClassroomLinkTimeout, seconds{10}},
        {"drain of queued disconnects", orlune::limits::kDisconnectDrain, seconds{1}},
    });
}
