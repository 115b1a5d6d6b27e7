#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <latch>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "OrluneLoggerTestFixture.h"

namespace {

TEST_F(CLoggerTest, LogMessageFailsWhileNoSinkRuns) {
    EXPECT_FALSE(Logger()->IsLoggingStarted());
    EXPECT_FALSE(Logger()->LogMessage("before start", orlune::eError));

    ASSERT_TRUE(StartFile(orlune::eDebug, m_pathLogs));
    EXPECT_TRUE(Logger()->IsLoggingStarted());
    ASSERT_TRUE(Logger()->StopFileLogging());
    EXPECT_FALSE(Logger()->IsLoggingStarted());
    EXPECT_FALSE(Logger()->LogMessage("after stop", orlune::eError));

    EXPECT_TRUE(orlune::test::ReadLogLines(m_pathLogs).empty());
}

TEST_F(CLoggerTest, StopWithoutSinkSucceedsAndKeepsStartedFlag) {
    EXPECT_TRUE(Logger()->StopFileLogging());
    EXPECT_TRUE(Logger()->StopConsoleLogging());
    EXPECT_FALSE(Logger()->IsLoggingStarted());

    ASSERT_TRUE(Logger()->StartConsoleLogging(orlune::eError));
    EXPECT_TRUE(Logger()->StopFileLogging());
    EXPECT_TRUE(Logger()->IsLoggingStarted());
}

TEST_F(CLoggerTest, ConsoleWritesTextAloneAtOrAboveLevel) {
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(Logger()->StartConsoleLogging(orlune::eInfo));
    // A second start keeps the first level.
    EXPECT_TRUE(Logger()->StartConsoleLogging(orlune::eDebug));
    EXPECT_TRUE(Logger()->LogMessage("hidden", orlune::eDebug));
    EXPECT_TRUE(Logger()->LogMessage("shown %1% one", orlune::eInfo));
    EXPECT_TRUE(Logger()->LogMessage("shown two", orlune::eError));
    EXPECT_TRUE(Logger()->StopConsoleLogging());
    EXPECT_FALSE(Logger()->LogMessage("after stop", orlune::eError));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "shown %1% one\nshown two\n");
}

TEST_F(CLoggerTest, StoppingConsoleKeepsFileLogging) {
    ASSERT_TRUE(StartFile(orlune::eDebug, m_pathLogs));
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(Logger()->StartConsoleLogging(orlune::eDebug));
    Logger()->LogMessage("to both", orlune::eInfo);
    ASSERT_TRUE(Logger()->StopConsoleLogging());

    EXPECT_TRUE(Logger()->IsLoggingStarted());
    EXPECT_TRUE(Logger()->LogMessage("file only", orlune::eInfo));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "to both\n");

    const auto vecRecords = StopAndRead(m_pathLogs);
    ASSERT_EQ(vecRecords.size(), 2u);
    EXPECT_EQ(vecRecords[0].strText, "to both");
    EXPECT_EQ(vecRecords[1].strText, "file only");
}

TEST_F(CLoggerTest, StoppingFileKeepsConsoleLogging) {
    ASSERT_TRUE(StartFile(orlune::eDebug, m_pathLogs));
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(Logger()->StartConsoleLogging(orlune::eDebug));
    ASSERT_TRUE(Logger()->StopFileLogging());

    EXPECT_TRUE(Logger()->IsLoggingStarted());
    EXPECT_TRUE(Logger()->LogMessage("console only", orlune::eInfo));
    Logger()->StopConsoleLogging();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "console only\n");
    EXPECT_TRUE(orlune::test::ReadLogLines(m_pathLogs).empty());
}

// Standard error on a pipe nobody reads: logging goes on, and the file
// gets every line, while the console keeps what the pipe took.
TEST_F(CLoggerTest, AConsoleNobodyReadsNeverStopsTheLoggingThread) {
    constexpr int kLines = 5000;  // some 300 kB, far more than a pipe holds
    int pipeFds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    const int savedStderr = ::dup(STDERR_FILENO);
    ASSERT_GE(savedStderr, 0);
    ASSERT_EQ(::dup2(pipeFds[1], STDERR_FILENO), STDERR_FILENO);
    ASSERT_TRUE(StartFile(orlune::eDebug, m_pathLogs));
    ASSERT_TRUE(Logger()->StartConsoleLogging(orlune::eWarning));

    std::promise<void> done;
    std::thread logger([&] {
        for (int i = 0; i < kLines; ++i) {
            Logger()->LogMessage("line " + std::to_string(i) + std::string(50, '.'), orlune::eWarning);
        }
        done.set_value();
    });
    auto finished = done.get_future();
    const bool bFinished = finished.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // Drains the pipe; a logger stuck in the console is let go this way so
    // that the test can end.
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    std::string strTaken;
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof(buffer));
        if (got > 0) {
            strTaken.append(buffer, static_cast<std::size_t>(got));
        } else if (finished.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready) {
            break;
        }
    }
    logger.join();
    Logger()->StopConsoleLogging();
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);

    EXPECT_TRUE(bFinished);
    EXPECT_EQ(strTaken.rfind("line 0...", 0), 0u);
    EXPECT_EQ(StopAndRead(m_pathLogs).size(), static_cast<std::size_t>(kLines));
}

TEST_F(CLoggerTest, KeepsEveryRecordOfEightThreadsAfterStop) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    ASSERT_TRUE(StartFile(orlune::eDebug, m_pathLogs));

    std::latch go(kThreads);
    std::vector<pid_t> vecTids(kThreads);
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < kThreads; ++t) {
        vecThreads.emplace_back([t, &go, &vecTids] {
            vecTids[t] = ::gettid();
            go.arrive_and_wait();
            for (int n = 0; n < kPerThread; ++n) {
                Logger()->LogMessage(std::to_string(t) + " " + std::to_string(n), orlune::eInfo);
            }
        });
    }
    for (auto& thread : vecThreads) {
        thread.join();
    }
    // Stop at once: whatever is still queued must reach the file.
    const auto vecRecords = StopAndRead(m_pathLogs);

    ASSERT_EQ(vecRecords.size(), static_cast<std::size_t>(kThreads * kPerThread));
    std::vector<int> vecNext(kThreads, 0);
    for (const auto& record : vecRecords) {
        const auto nSpace = record.strText.find(' ');
        ASSERT_NE(nSpace, std::string::npos) << record.strText;
        const int t = std::stoi(record.strText.substr(0, nSpace));
        ASSERT_TRUE(t >= 0 && t < kThreads) << record.strText;
        // Each thread's records appear in the order it logged them.
        EXPECT_EQ(std::stoi(record.strText.substr(nSpace + 1)), vecNext[t]) << record.strText;
        ++vecNext[t];
        EXPECT_EQ(record.nThreadId, static_cast<std::uint64_t>(vecTids[t]));
        EXPECT_EQ(record.strSeverity, "INFO");
    }
    EXPECT_EQ(vecNext, std::vector<int>(kThreads, kPerThread));
}

}  // namespace
