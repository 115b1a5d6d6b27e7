#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "OrluneLoggerTestFixture.h"

namespace {

namespace fs = std::filesystem;
using orlune::test::ListLogFiles;
using orlune::test::LogFileCounter;

// A record text long enough that a few fill a small file.
std::string Numbered(int n) {
    return "record " + std::to_string(n) + " " + std::string(40, 'x');
}

std::vector<std::string> Texts(const std::vector<COrluneLogRecord>& vecRecords) {
    std::vector<std::string> vecTexts;
    for (const auto& record : vecRecords) {
        vecTexts.push_back(record.strText);
    }
    return vecTexts;
}

void WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream(path) << content;
}

// Polls until the sink's own thread has written a record with that text.
bool WaitForRecord(const fs::path& folder, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& record : orlune::test::ReadLogRecords(folder)) {
            if (record.strText == text) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST_F(CLoggerTest, EmptyFolderLogsIntoLogUnderWorkingDirectory) {
    const fs::path previous = fs::current_path();
    fs::current_path(m_pathTemp);
    const bool bStarted = Logger()->StartFileLogging(orlune::eDebug, "", kRotationSize, kMaxSize, 0);
    Logger()->LogMessage("into cwd", orlune::eInfo);
    Logger()->StopFileLogging();
    fs::current_path(previous);

    ASSERT_TRUE(bStarted);
    const auto vecRecords = orlune::test::ReadLogRecords(m_pathTemp / "Log");
    ASSERT_EQ(vecRecords.size(), 1u);
    EXPECT_EQ(vecRecords[0].strText, "into cwd");
}

TEST_F(CLoggerTest, StartCreatesFolderWithMissingParents) {
    const fs::path folder = m_pathTemp / "a" / "b" / "c";
    ASSERT_TRUE(StartFile(orlune::eDebug, folder));
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(CLoggerTest, SecondStartKeepsFirstLevelAndFolder) {
    const fs::path second = m_pathTemp / "second";
    ASSERT_TRUE(StartFile(orlune::eError, m_pathLogs));
    EXPECT_TRUE(StartFile(orlune::eDebug, second));
    Logger()->LogMessage("debug", orlune::eDebug);
    Logger()->LogMessage("error", orlune::eError);

    EXPECT_EQ(Texts(StopAndRead(m_pathLogs)), std::vector<std::string>{"error"});
    EXPECT_FALSE(fs::exists(second));
}

TEST_F(CLoggerTest, CounterContinuesAfterRestart) {
    ASSERT_TRUE(StartFile(orlune::eDebug, m_pathLogs));
    Logger()->LogMessage("first run", orlune::eInfo);
    ASSERT_TRUE(Logger()->StopFileLogging());
    ASSERT_TRUE(StartFile(orlune::eDebug, m_pathLogs));
    Logger()->LogMessage("second run", orlune::eInfo);
    ASSERT_TRUE(Logger()->StopFileLogging());

    const auto vecFiles = ListLogFiles(m_pathLogs);
    ASSERT_EQ(vecFiles.size(), 2u);
    EXPECT_EQ(LogFileCounter(vecFiles[0]), 0u);
    EXPECT_EQ(LogFileCounter(vecFiles[1]), 1u);
    EXPECT_EQ(Texts(orlune::test::ReadLogRecords(m_pathLogs)), (std::vector<std::string>{"first run", "second run"}));
}

TEST_F(CLoggerTest, CounterContinuesAfterHighestExistingFile) {
    fs::create_directories(m_pathLogs);
    WriteFile(m_pathLogs / "20200101_000000_00041.log", "old\n");
    WriteFile(m_pathLogs / "20200102_000000_00007.log", "older counter\n");
    // Names outside the pattern neither count nor get touched.
    WriteFile(m_pathLogs / "20200101_000000_00099.txt", "not a log\n");
    WriteFile(m_pathLogs / "notes.log", "not a log\n");

    ASSERT_TRUE(StartFile(orlune::eDebug, m_pathLogs));
    Logger()->LogMessage("after restart", orlune::eInfo);
    ASSERT_TRUE(Logger()->StopFileLogging());

    const auto vecFiles = ListLogFiles(m_pathLogs);
    ASSERT_EQ(vecFiles.size(), 3u);
    EXPECT_EQ(LogFileCounter(vecFiles[2]), 42u);
    EXPECT_TRUE(fs::exists(m_pathLogs / "20200101_000000_00099.txt"));
    EXPECT_TRUE(fs::exists(m_pathLogs / "notes.log"));
}

TEST_F(CLoggerTest, RotatesBeforeFileReachesRotationSize) {
    constexpr std::uint32_t kSmallRotation = 600;
    constexpr int kRecords = 60;
    ASSERT_TRUE(StartFile(orlune::eDebug, m_pathLogs, kSmallRotation));
    std::vector<std::string> vecExpected;
    for (int n = 0; n < kRecords; ++n) {
        vecExpected.push_back(Numbered(n));
        Logger()->LogMessage(vecExpected.back(), orlune::eInfo);
    }
    const auto vecRecords = StopAndRead(m_pathLogs);

    const auto vecFiles = ListLogFiles(m_pathLogs);
    ASSERT_GT(vecFiles.size(), 5u);
    for (std::size_t i = 0; i < vecFiles.size(); ++i) {
        EXPECT_EQ(LogFileCounter(vecFiles[i]), i) << vecFiles[i];
        EXPECT_LT(fs::file_size(vecFiles[i]), kSmallRotation) << vecFiles[i];
        EXPECT_GT(fs::file_size(vecFiles[i]), 0u) << vecFiles[i];
    }
    EXPECT_EQ(Texts(vecRecords), vecExpected);
}

TEST_F(CLoggerTest, CollectorDeletesOldestFilesBeyondMaxSize) {
    constexpr std::uint32_t kSmallRotation = 600;
    constexpr std::uint32_t kSmallMax = 2000;
    constexpr int kRecords = 100;
    ASSERT_TRUE(StartFile(orlune::eDebug, m_pathLogs, kSmallRotation, kSmallMax));
    for (int n = 0; n < kRecords; ++n) {
        Logger()->LogMessage(Numbered(n), orlune::eInfo);
    }
    const auto vecRecords = StopAndRead(m_pathLogs);

    const auto vecFiles = ListLogFiles(m_pathLogs);
    ASSERT_FALSE(vecFiles.empty());
    std::uintmax_t nTotal = 0;
    for (const auto& file : vecFiles) {
        nTotal += fs::file_size(file);
    }
    EXPECT_LE(nTotal, kSmallMax);
    EXPECT_GT(LogFileCounter(vecFiles.front()), 0u);
    // What is kept is the newest part of the log, without gaps.
    ASSERT_FALSE(vecRecords.empty());
    const int nFirstKept = kRecords - static_cast<int>(vecRecords.size());
    for (std::size_t i = 0; i < vecRecords.size(); ++i) {
        EXPECT_EQ(vecRecords[i].strText, Numbered(nFirstKept + static_cast<int>(i)));
    }
}

TEST_F(CLoggerTest, UnusableFolderFailsStartWithoutStartingLogging) {
    const fs::path file = m_pathTemp / "plain-file";
    WriteFile(file, "x");
    for (const auto& folder : {file, file / "below"}) {
        EXPECT_FALSE(StartFile(orlune::eDebug, folder)) << folder;
        EXPECT_FALSE(Logger()->IsLoggingStarted());
        EXPECT_FALSE(Logger()->LogMessage("lost", orlune::eError));
    }
    // A later start with a usable folder works.
    ASSERT_TRUE(StartFile(orlune::eDebug, m_pathLogs));
    Logger()->LogMessage("works", orlune::eError);
    EXPECT_EQ(Texts(StopAndRead(m_pathLogs)), std::vector<std::string>{"works"});
}

TEST_F(CLoggerTest, FailingRotationDoesNotEndProcess) {
    ASSERT_TRUE(StartFile(orlune::eDebug, m_pathLogs, 600));
    Logger()->LogMessage("before", orlune::eInfo);
    ASSERT_TRUE(WaitForRecord(m_pathLogs, "before"));

    // The feeding thread can neither collect the full file nor open the next
    // one while a plain file stands where the folder was.
    fs::remove_all(m_pathLogs);
    WriteFile(m_pathLogs, "in the way");
    for (int n = 0; n < 30; ++n) {
        EXPECT_TRUE(Logger()->LogMessage(Numbered(n), orlune::eInfo));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    // Once the way is clear again the same sink goes on writing.
    fs::remove(m_pathLogs);
    Logger()->LogMessage("after", orlune::eInfo);
    EXPECT_TRUE(WaitForRecord(m_pathLogs, "after"));
    EXPECT_TRUE(Logger()->StopFileLogging());
}

}  // namespace
