#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "OrluneLogCapture.h"
#include "OrluneLogger.h"

// The logger is one per process: every test starts and ends with both sinks
// stopped, and gets a temporary folder of its own.
class CLoggerTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kRotationSize = 10485760;
    static constexpr std::uint32_t kMaxSize = 52428800;

    void SetUp() override {
        StopAll();
        m_pathTemp = orlune::test::MakeTempFolder("orlune-logger-test-");
        ASSERT_FALSE(m_pathTemp.empty());
        m_pathLogs = m_pathTemp / "logs";
    }

    void TearDown() override {
        StopAll();
        std::error_code ec;
        std::filesystem::remove_all(m_pathTemp, ec);
    }

    static IOrluneLogger* Logger() { return GetOrluneLogger(); }

    static void StopAll() {
        Logger()->StopFileLogging();
        Logger()->StopConsoleLogging();
    }

    bool StartFile(orlune::log_severity_level level, const std::filesystem::path& folder,
                   std::uint32_t rotationSize = kRotationSize, std::uint32_t maxSize = kMaxSize) {
        return Logger()->StartFileLogging(level, folder.string(), rotationSize, maxSize, 0);
    }

    // Stops file logging so that every queued record is written, then reads them.
    static std::vector<COrluneLogRecord> StopAndRead(const std::filesystem::path& folder) {
        EXPECT_TRUE(Logger()->StopFileLogging());
        return orlune::test::ReadLogRecords(folder);
    }

    std::filesystem::path m_pathTemp;
    std::filesystem::path m_pathLogs;
};
