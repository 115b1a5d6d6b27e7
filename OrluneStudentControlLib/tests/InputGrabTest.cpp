#include <gtest/gtest.h>

#include <atomic>

#include "CX11InputGrab.h"
#include "TestXSession.h"

namespace orlune {

namespace {

// Without a display the grab thread ends at once with a log line; stop
// still returns and nothing ever reports the grab as held.
TEST(InputGrabTest, WithoutADisplayItLogsAndNeverHolds) {
    test::LogLines log;
    std::atomic<bool> bHeld{false};
    {
        CX11InputGrab grab(":65000");
        ASSERT_TRUE(grab.Start([&bHeld] { bHeld.store(true); }));
        EXPECT_FALSE(grab.Start([] {})) << "one object serves one start";
        grab.Stop();
        EXPECT_FALSE(grab.IsHeld());
    }
    EXPECT_FALSE(bHeld.load());
    EXPECT_TRUE(log.Contains("The input lock could not open the X display"));
}

}  // namespace

}  // namespace orlune
