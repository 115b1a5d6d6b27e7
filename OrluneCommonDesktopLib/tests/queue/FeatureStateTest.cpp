#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "queue/OrluneMainQueue.h"
#include "OrluneQtTestLoop.h"
#include "logging/OrluneSystemLog.h"
#include "queue/QSMFeature.h"

using orlune::COrluneMainQueue;
using orlune::QSMFeature;

namespace {

// Records each doStart / doStop and whether it ran on the main thread.
class CRecordingFeature : public QSMFeature {
public:
    explicit CRecordingFeature(bool bFinishStop = true) : m_bFinishStop(bFinishStop) {}

    std::vector<std::string> Calls() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_vecCalls;
    }
    int Defaults() const { return m_nDefaults; }
    bool AllOnMain() const { return m_bAllOnMain.load(); }

protected:
    void initDefaultSettings() override { ++m_nDefaults; }
    void doStart() override {
        Record("doStart");
        QSMFeature::doStart();
    }
    void doStop() override {
        Record("doStop");
        if (m_bFinishStop) {
            QSMFeature::doStop();
        }
    }

private:
    void Record(const char* szCall) {
        if (!COrluneMainQueue::IsMainThread()) {
            m_bAllOnMain = false;
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_vecCalls.emplace_back(szCall);
    }

    const bool m_bFinishStop;
    int m_nDefaults = 0;
    std::atomic<bool> m_bAllOnMain{true};
    mutable std::mutex m_lock;
    std::vector<std::string> m_vecCalls;
};

void RunOnWorker(const std::function<void()>& work) {
    auto done = std::async(std::launch::async, work);
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// Everything queued before this call has run once it returns true.
bool DrainMainQueue() {
    std::atomic<bool> bMarker{false};
    return COrluneMainQueue::Post([&] { bMarker = true; }) && RunMainLoopUntil([&] { return bMarker.load(); });
}

}  // namespace

TEST(FeatureStateTest, CreateStartsStoppedWithDefaultsSetOnce) {
    auto pFeature = QSMFeature::Create<CRecordingFeature>();
    EXPECT_EQ(pFeature->getState(), 0);
    EXPECT_EQ(pFeature->Defaults(), 1);
}

TEST(FeatureStateTest, TwoWorkerStartsGiveOneDoStart) {
    auto pFeature = QSMFeature::Create<CRecordingFeature>();
    RunOnWorker([&] {
        pFeature->start();
        pFeature->start();
    });
    EXPECT_EQ(pFeature->getState(), 1);
    ASSERT_TRUE(DrainMainQueue());
    EXPECT_EQ(pFeature->Calls(), (std::vector<std::string>{"doStart"}));
    EXPECT_EQ(pFeature->getState(), 2);
    EXPECT_TRUE(pFeature->AllOnMain());
}

TEST(FeatureStateTest, WorkerStartThenStopRunsBothOnTheMainThreadAndEndsStopped) {
    auto pFeature = QSMFeature::Create<CRecordingFeature>();
    RunOnWorker([&] {
        pFeature->start();
        pFeature->stop();
    });
    EXPECT_EQ(pFeature->getState(), 3);
    ASSERT_TRUE(DrainMainQueue());
    EXPECT_EQ(pFeature->Calls(), (std::vector<std::string>{"doStart", "doStop"}));
    EXPECT_EQ(pFeature->getState(), 0);
    EXPECT_TRUE(pFeature->AllOnMain());
}

// A stop on the main thread runs at once, ahead of a start still queued:
// that start no longer runs (nothing would stop what it set up), while a
// start made after the stop runs once, whichever queued step it takes.
TEST(FeatureStateTest, AQueuedStartThatAStopOnTheMainThreadOvertookDoesNotRun) {
    struct Case {
        const char* name;
        bool bStartAgain;
        std::vector<std::string> calls;
        int state;
    };
    const Case cases[] = {
        {"start queued, stopped here", false, {"doStop"}, 0},
        {"start queued, stopped here, started again", true, {"doStop", "doStart"}, 2},
    };
    for (const Case& entry : cases) {
        auto pFeature = QSMFeature::Create<CRecordingFeature>();
        RunOnWorker([&] { pFeature->start(); });
        pFeature->stop();
        if (entry.bStartAgain) {
            RunOnWorker([&] { pFeature->start(); });
        }
        ASSERT_TRUE(DrainMainQueue()) << entry.name;
        EXPECT_EQ(pFeature->Calls(), entry.calls) << entry.name;
        EXPECT_EQ(pFeature->getState(), entry.state) << entry.name;
        EXPECT_TRUE(pFeature->AllOnMain()) << entry.name;
    }
}

TEST(FeatureStateTest, OnTheMainThreadStartAndStopRunInsideTheCall) {
    auto pFeature = QSMFeature::Create<CRecordingFeature>();
    pFeature->start();
    EXPECT_EQ(pFeature->getState(), 2);
    pFeature->stop();
    EXPECT_EQ(pFeature->getState(), 0);
    EXPECT_EQ(pFeature->Calls(), (std::vector<std::string>{"doStart", "doStop"}));
}

TEST(FeatureStateTest, StopWhenStoppedCallsNothing) {
    auto pFeature = QSMFeature::Create<CRecordingFeature>();
    pFeature->stop();
    RunOnWorker([&] { pFeature->stop(); });
    ASSERT_TRUE(DrainMainQueue());
    EXPECT_TRUE(pFeature->Calls().empty());
    EXPECT_EQ(pFeature->getState(), 0);
}

TEST(FeatureStateTest, ToggleOnTheMainThreadDoesNotDeadlockOnItsOwnLock) {
    auto pFeature = QSMFeature::Create<CRecordingFeature>();
    auto result = std::async(std::launch::deferred, [&] {
        pFeature->toggle();
        return pFeature->getState();
    });
    EXPECT_EQ(result.get(), 2);
    pFeature->toggle();
    EXPECT_EQ(pFeature->getState(), 0);
}

TEST(FeatureStateTest, ToggleWhileStoppingIsIgnored) {
    // A feature whose stop never finishes stays in state 3.
    auto pFeature = QSMFeature::Create<CRecordingFeature>(false);
    pFeature->start();
    pFeature->stop();
    ASSERT_EQ(pFeature->getState(), 3);
    pFeature->toggle();
    RunOnWorker([&] { pFeature->toggle(); });
    ASSERT_TRUE(DrainMainQueue());
    EXPECT_EQ(pFeature->getState(), 3);
    EXPECT_EQ(pFeature->Calls(), (std::vector<std::string>{"doStart", "doStop"}));
}

TEST(FeatureStateTest, EightTogglingThreadsAlternateStartAndStop) {
    auto pFeature = QSMFeature::Create<CRecordingFeature>();
    constexpr int kThreads = 8;
    constexpr int kToggles = 200;
    std::vector<std::future<void>> vecWorkers;
    for (int i = 0; i < kThreads; ++i) {
        vecWorkers.push_back(std::async(std::launch::async, [&] {
            for (int n = 0; n < kToggles; ++n) {
                pFeature->toggle();
                (void)pFeature->getState();
            }
        }));
    }
    ASSERT_TRUE(RunMainLoopUntil([&] {
        for (auto& worker : vecWorkers) {
            if (worker.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
                return false;
            }
        }
        return true;
    }));
    ASSERT_TRUE(DrainMainQueue());
    const auto vecCalls = pFeature->Calls();
    ASSERT_FALSE(vecCalls.empty());
    for (std::size_t i = 0; i < vecCalls.size(); ++i) {
        EXPECT_EQ(vecCalls[i], i % 2 == 0 ? "doStart" : "doStop") << "call " << i;
    }
    EXPECT_EQ(pFeature->getState(), vecCalls.back() == "doStart" ? 2 : 0);
    EXPECT_TRUE(pFeature->AllOnMain());
}

TEST(FeatureStateTest, RecordMessageWritesTheTextUnchangedToTheSystemLog) {
    std::vector<std::string> vecLines;
    orlune::SetSystemLogSinkForTesting([&](const std::string& line) { vecLines.push_back(line); });
    QSMFeature::recordMessage("DEMO: 100% über %s");
    orlune::SetSystemLogSinkForTesting({});
    EXPECT_EQ(vecLines, (std::vector<std::string>{"DEMO: 100% über %s"}));
}
