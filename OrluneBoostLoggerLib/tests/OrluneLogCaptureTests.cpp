#include <gtest/gtest.h>

#include "OrluneLogCapture.h"
#include "OrluneLogger.h"

namespace {

TEST(COrluneLogCaptureTest, CountsRecordsBySeverityAndText) {
    GetOrluneLogger()->StopFileLogging();
    COrluneLogCapture capture;
    ASSERT_TRUE(capture.IsCapturing());
    orlune::LogError("CFoo::Bar - bad input.");
    orlune::LogWarning("CFoo::Bar - bad input.");
    orlune::LogError("first line\nsecond line");

    EXPECT_EQ(capture.Count("ERROR", "CFoo::Bar - bad input."), 1u);
    EXPECT_EQ(capture.Count("WARNING", "CFoo::Bar - bad input."), 1u);
    EXPECT_EQ(capture.Count("ERROR", "first line\nsecond line"), 1u);
    EXPECT_EQ(capture.CountContaining("ERROR", "bad input"), 1u);
    EXPECT_EQ(capture.Records().size(), 3u);
    // The first query stopped logging.
    EXPECT_FALSE(GetOrluneLogger()->IsLoggingStarted());
}

TEST(COrluneLogCaptureTest, DestructorStopsLoggingAndRemovesFolder) {
    GetOrluneLogger()->StopFileLogging();
    std::filesystem::path folder;
    {
        COrluneLogCapture capture(orlune::eError);
        folder = capture.GetFolder();
        orlune::LogInfo("filtered");
        EXPECT_TRUE(std::filesystem::is_directory(folder));
    }
    EXPECT_FALSE(GetOrluneLogger()->IsLoggingStarted());
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
