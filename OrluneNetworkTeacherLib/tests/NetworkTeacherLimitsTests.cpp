// The classroom connector's limits that a behaviour test would meet only by
// waiting their real time: each typed here, so that one changed by mistake
// fails.

#include <chrono>
#include <cstdint>

#include <gtest/gtest.h>

#include "OrluneNetworkTeacherLimits.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct LimitCase {
    const char* name;
    milliseconds product;
    milliseconds typed;
};

TEST(NetworkTeacherLimits, EachLimitHasItsFigure) {
    const LimitCase cases[] = {
        {"time-out of a classroom link", orlune::limits::kClassroomLinkTimeout, seconds{10}},
        {"drain of queued disconnects", orlune::limits::kDisconnectDrain, seconds{1}},
    };
    for (const LimitCase& c : cases) {
        EXPECT_EQ(c.product.count(), c.typed.count()) << c.name;
    }
}

}  // namespace
