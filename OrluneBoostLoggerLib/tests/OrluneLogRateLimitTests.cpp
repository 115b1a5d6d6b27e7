#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "OrluneLogCapture.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"

namespace {

using namespace std::chrono_literals;

TEST(COrluneLogRateLimitTest, AFewLinesPassEachPeriodAndTheNextToPassCountsTheOthers) {
    COrluneLogRateLimit limit(2, 10s);
    const auto start = COrluneLogRateLimit::Clock::now();
    EXPECT_EQ(limit.Pass("a", start), "a");
    EXPECT_EQ(limit.Pass("b", start + 1s), "b");
    for (int n = 0; n < 7; ++n) {
        EXPECT_FALSE(limit.Pass("c", start + 9s)) << n;
    }
    EXPECT_EQ(limit.Pass("d", start + 10s), "d (7 similar lines left out)");
    EXPECT_EQ(limit.Pass("e", start + 11s), "e");
    EXPECT_FALSE(limit.Pass("f", start + 19s));
}

// What a route writes by default: five lines in any ten seconds, the
// period counted from the first line of the last one.
TEST(COrluneLogRateLimitTest, ByDefaultFiveLinesPassInTenSeconds) {
    COrluneLogRateLimit limit;
    const auto start = COrluneLogRateLimit::Clock::now();
    for (int n = 0; n < 5; ++n) {
        EXPECT_TRUE(limit.Pass("line", start + n * 100ms)) << n;
    }
    for (const auto later : {500ms, 1000ms, 1500ms, 5000ms, 9999ms}) {
        EXPECT_FALSE(limit.Pass("line", start + later)) << later.count() << " ms";
    }
    EXPECT_EQ(limit.Pass("line", start + 10s), "line (5 similar lines left out)");
    for (int n = 1; n < 5; ++n) {
        EXPECT_TRUE(limit.Pass("line", start + 10s + n * 1ms)) << n;
    }
    EXPECT_FALSE(limit.Pass("line", start + 19999ms));
    EXPECT_EQ(limit.Pass("line", start + 20s), "line (1 similar lines left out)");
}

// Each place that writes through the macro has a limit of its own, and its
// line keeps its level.
TEST(COrluneLogRateLimitTest, EachPlaceHasItsOwnLimit) {
    GetOrluneLogger()->StopFileLogging();
    COrluneLogCapture capture;
    ASSERT_TRUE(capture.IsCapturing());
    for (int n = 0; n < 50; ++n) {
        ORLUNE_LOG_LIMITED(orlune::eError, "first place");
        ORLUNE_LOG_LIMITED(orlune::eInfo, "second place");
    }
    EXPECT_EQ(capture.Count("ERROR", "first place"), 5u);
    EXPECT_EQ(capture.Count("INFO", "second place"), 5u);
    EXPECT_EQ(capture.Records().size(), 2u * 5);
}

// Peers' lines come on several I/O threads at once: one place still writes
// no more than its few lines.
TEST(COrluneLogRateLimitTest, ThreadsShareTheLimitOfOnePlace) {
    GetOrluneLogger()->StopFileLogging();
    COrluneLogCapture capture;
    ASSERT_TRUE(capture.IsCapturing());
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([] {
            for (int n = 0; n < 1000; ++n) {
                ORLUNE_LOG_LIMITED(orlune::eWarning, "from a peer");
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(capture.Count("WARNING", "from a peer"), 5u);
}

TEST(COrluneLogRateLimitTest, StartingAfreshLetsASpentLimitPassAgain) {
    COrluneLogRateLimit limit(1, 1h);
    EXPECT_TRUE(limit.Pass("a"));
    EXPECT_FALSE(limit.Pass("b"));
    COrluneLogRateLimit::StartAfresh();
    EXPECT_EQ(limit.Pass("c"), "c");
    EXPECT_FALSE(limit.Pass("d"));
}

}  // namespace
