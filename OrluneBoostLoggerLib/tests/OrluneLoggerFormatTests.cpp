#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "OrluneGuard.h"
#include "OrluneLoggerTestFixture.h"

namespace {

using orlune::log_severity_level;

// Seconds since the epoch of a "dd.mm.yyyy HH:MM:SS.ffffff" local time.
std::time_t ParseLocalTime(const std::smatch& match) {
    std::tm tm{};
    tm.tm_mday = std::stoi(match[1].str());
    tm.tm_mon = std::stoi(match[2].str()) - 1;
    tm.tm_year = std::stoi(match[3].str()) - 1900;
    tm.tm_hour = std::stoi(match[4].str());
    tm.tm_min = std::stoi(match[5].str());
    tm.tm_sec = std::stoi(match[6].str());
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::string ExecutableName() {
    return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

TEST_F(CLoggerTest, FileLineHasExactFormat) {
    ASSERT_TRUE(StartFile(orlune::eDebug, m_pathLogs));
    // Format directives and braces in the text must pass through untouched.
    const std::string strText = "text %1% {x} \t\"quoted\" \xC3\xBC end";
    // std::time reads a coarse clock that may lag the logger's by a tick at
    // a second boundary; the system clock is the one the time stamp uses.
    const std::time_t before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    ASSERT_TRUE(Logger()->LogMessage(strText, orlune::eWarning));
    const std::time_t after = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    ASSERT_TRUE(Logger()->StopFileLogging());

    const auto vecLines = orlune::test::ReadLogLines(m_pathLogs);
    ASSERT_EQ(vecLines.size(), 1u);
    static const std::regex kLine(
        R"(\[WARNING\] \[(\d{2})\.(\d{2})\.(\d{4}) (\d{2}):(\d{2}):(\d{2})\.(\d{6})\] \[([^\]]+) - (\d+)\] \[(\d+)\] (.*))");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(vecLines[0], match, kLine)) << vecLines[0];
    const std::time_t stamp = ParseLocalTime(match);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(match[8].str(), ExecutableName());
    EXPECT_EQ(match[9].str(), std::to_string(::getpid()));
    EXPECT_EQ(match[10].str(), std::to_string(::gettid()));
    EXPECT_EQ(match[11].str(), strText);
}

TEST_F(CLoggerTest, EveryLineEndsWithLineFeed) {
    ASSERT_TRUE(StartFile(orlune::eDebug, m_pathLogs));
    Logger()->LogMessage("one", orlune::eInfo);
    Logger()->LogMessage("two", orlune::eInfo);
    ASSERT_TRUE(Logger()->StopFileLogging());

    const auto vecFiles = orlune::test::ListLogFiles(m_pathLogs);
    ASSERT_EQ(vecFiles.size(), 1u);
    const auto vecLines = orlune::test::ReadLogLines(m_pathLogs);
    ASSERT_EQ(vecLines.size(), 2u);
    std::ifstream stream(vecFiles[0], std::ios::binary);
    const std::string strContent((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    EXPECT_EQ(strContent, vecLines[0] + "\n" + vecLines[1] + "\n");
}

struct SLevelCase {
    log_severity_level eStart;
    std::vector<std::string> vecWritten;
};

class CLevelFilterTest : public CLoggerTest, public ::testing::WithParamInterface<SLevelCase> {};

// Logs one record at each of these; values without a name are written as numbers.
const std::vector<log_severity_level> kLoggedLevels = {orlune::eDebug,
                                                       orlune::eInfo,
                                                       orlune::eWarning,
                                                       orlune::eError,
                                                       orlune::eApplication,
                                                       static_cast<log_severity_level>(5),
                                                       static_cast<log_severity_level>(4294967295u)};

TEST_P(CLevelFilterTest, WritesRecordsAtOrAboveStartLevel) {
    ASSERT_TRUE(StartFile(GetParam().eStart, m_pathLogs));
    for (const auto eLevel : kLoggedLevels) {
        // Filtered or not, the record counts as logged.
        EXPECT_TRUE(Logger()->LogMessage("level " + std::to_string(eLevel), eLevel));
    }
    std::vector<std::string> vecSeverities;
    for (const auto& record : StopAndRead(m_pathLogs)) {
        vecSeverities.push_back(record.strSeverity);
    }
    EXPECT_EQ(vecSeverities, GetParam().vecWritten);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, CLevelFilterTest,
    ::testing::Values(SLevelCase{orlune::eDebug,
                                 {"DEBUG", "INFO", "WARNING", "ERROR", "APPLICATION", "5", "4294967295"}},
                      SLevelCase{orlune::eInfo, {"INFO", "WARNING", "ERROR", "APPLICATION", "5", "4294967295"}},
                      SLevelCase{orlune::eWarning, {"WARNING", "ERROR", "APPLICATION", "5", "4294967295"}},
                      SLevelCase{orlune::eError, {"ERROR", "APPLICATION", "5", "4294967295"}},
                      SLevelCase{orlune::eApplication, {"APPLICATION", "5", "4294967295"}},
                      SLevelCase{static_cast<log_severity_level>(6), {"4294967295"}}),
    [](const ::testing::TestParamInfo<SLevelCase>& info) { return "From" + std::to_string(info.param.eStart); });

TEST_F(CLoggerTest, ThreadIdIsThatOfTheCallingThread) {
    ASSERT_TRUE(StartFile(orlune::eDebug, m_pathLogs));
    pid_t nWorkerTid = 0;
    std::thread worker([&nWorkerTid] {
        nWorkerTid = ::gettid();
        Logger()->LogMessage("from worker", orlune::eInfo);
    });
    worker.join();
    Logger()->LogMessage("from main", orlune::eInfo);

    const auto vecRecords = StopAndRead(m_pathLogs);
    ASSERT_EQ(vecRecords.size(), 2u);
    EXPECT_EQ(vecRecords[0].strText, "from worker");
    EXPECT_EQ(vecRecords[0].nThreadId, static_cast<std::uint64_t>(nWorkerTid));
    EXPECT_EQ(vecRecords[1].strText, "from main");
    EXPECT_EQ(vecRecords[1].nThreadId, static_cast<std::uint64_t>(::gettid()));
    EXPECT_NE(vecRecords[0].nThreadId, vecRecords[1].nThreadId);
}

TEST_F(CLoggerTest, LogExceptionWritesFileBaseNameAndLineAtError) {
    ASSERT_TRUE(StartFile(orlune::eDebug, m_pathLogs));
    const int nLine = __LINE__ + 1;
    ORLUNE_LOG_EXCEPTION();
    orlune::LogException(nullptr, 7);

    const auto vecRecords = StopAndRead(m_pathLogs);
    ASSERT_EQ(vecRecords.size(), 2u);
    EXPECT_EQ(vecRecords[0].strSeverity, "ERROR");
    EXPECT_EQ(vecRecords[0].strText, "Exception caught: {OrluneLoggerFormatTests.cpp:" + std::to_string(nLine) + "}");
    EXPECT_EQ(vecRecords[1].strText, "Exception caught: {:7}");
}

TEST_F(CLoggerTest, GuardedHandsBackTheResultOrTheFallbackWithTheCatchLine) {
    ASSERT_TRUE(StartFile(orlune::eDebug, m_pathLogs));
    EXPECT_EQ(ORLUNE_GUARDED(0, [] { return 5; }), 5);
    const int nLine = __LINE__ + 1;
    EXPECT_EQ(ORLUNE_GUARDED(-1, []() -> int { throw std::runtime_error("disk gone"); }), -1);
    EXPECT_EQ(ORLUNE_GUARDED(std::string("fallback"), []() -> std::string { throw 7; }), "fallback");
    bool bRan = false;
    ORLUNE_GUARDED_VOID([&] { bRan = true; });
    ORLUNE_GUARDED_VOID([] { throw std::bad_alloc(); });
    EXPECT_TRUE(bRan);

    std::vector<std::string> vecSeen;
    for (const auto& record : StopAndRead(m_pathLogs)) {
        vecSeen.push_back(record.strSeverity + ":" + record.strText);
    }
    const std::string strAt = "ERROR:Exception caught: {OrluneLoggerFormatTests.cpp:";
    EXPECT_EQ(vecSeen, (std::vector<std::string>{
                           strAt + std::to_string(nLine) + "}",
                           "DEBUG:Exception message: disk gone",
                           strAt + std::to_string(nLine + 1) + "}",
                           strAt + std::to_string(nLine + 4) + "}",
                           "DEBUG:Exception message: std::bad_alloc",
                       }));
}

TEST_F(CLoggerTest, HelpersLogAtTheirSeverity) {
    ASSERT_TRUE(StartFile(orlune::eDebug, m_pathLogs));
    orlune::LogDebug("d");
    orlune::LogInfo("i");
    orlune::LogWarning("w");
    orlune::LogError("e");
    std::vector<std::string> vecSeen;
    for (const auto& record : StopAndRead(m_pathLogs)) {
        vecSeen.push_back(record.strSeverity + ":" + record.strText);
    }
    EXPECT_EQ(vecSeen, (std::vector<std::string>{"DEBUG:d", "INFO:i", "WARNING:w", "ERROR:e"}));
}

}  // namespace
