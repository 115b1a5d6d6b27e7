#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "hub/FakeTeacherCore.h"
#include "OrluneDemoData.h"
#include "OrluneLogCapture.h"
#include "queue/OrluneMainQueue.h"
#include "OrluneQtTestLoop.h"
#include "OrluneTempFolderTest.h"
#include "app/TeacherAppDelegate.h"

using orlune::TeacherAppDelegate;

namespace {

class CWindowedDemo : public IDemoData {
public:
    eDisplayOption GetDisplayOption() const override { return eWindow; }
};

class TeacherQuitTest : public COrluneTempFolderTest {
protected:
    std::unique_ptr<TeacherAppDelegate> Launch(std::chrono::milliseconds bound = std::chrono::seconds(5)) {
        TeacherAppDelegate::CSettings settings;
        settings.hub = m_core.Dependencies(PathOf("prefs.plist"));
        settings.bFileLogging = false;
        settings.demoStopBound = bound;
        settings.onTerminated = [this] { m_core.spJournal->Add("terminated"); };
        auto pDelegate = std::make_unique<TeacherAppDelegate>(std::move(settings));
        pDelegate->applicationDidFinishLaunching();
        return pDelegate;
    }

    // A classroom reported started and a showcase shown in the demo window.
    void StartShowcase(TeacherAppDelegate& delegate) {
        m_core.spEvents->OnStateChanged(orlune::eStarted);
        m_core.spEvents->OnDemoStart(std::make_shared<CWindowedDemo>());
        ASSERT_TRUE(RunMainLoopUntil([&] { return !delegate.getClassroomManager()->isDemoStopped(); }));
        m_core.spJournal->Clear();
    }

    std::vector<std::string> Journal() { return m_core.spJournal->Lines(); }

    CFakeCore m_core;
};

TEST_F(TeacherQuitTest, LaunchRepairsThePreferencesAndStartsTheCore) {
    auto pDelegate = Launch();
    orlune::CTeacherPreferences preferences(PathOf("prefs.plist"));
    EXPECT_EQ(preferences.GetInteger("ConnectorPort"), 60000);
    EXPECT_TRUE(preferences.GetString("AnalyticsClientId").has_value());
    EXPECT_EQ(Journal(), (std::vector<std::string>{"CreateTeacherManager 0", "Start"}));
}

TEST_F(TeacherQuitTest, AnIdleQuitCompletesWithoutWaiting) {
    auto pDelegate = Launch();
    m_core.spJournal->Clear();
    pDelegate->applicationShouldTerminate();
    EXPECT_FALSE(pDelegate->IsTerminated());  // the quit runs on the main loop
    ASSERT_TRUE(RunMainLoopUntil([&] { return pDelegate->IsTerminated(); }));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Stop(false)", "terminated"}));
}

TEST_F(TeacherQuitTest, AShownShowcaseIsWaitedForAfterTheClassroomStop) {
    auto pDelegate = Launch();
    StartShowcase(*pDelegate);
    pDelegate->applicationShouldTerminate();
    ASSERT_TRUE(RunMainLoopUntil([&] { return !Journal().empty(); }));
    // The core reports the showcase's end while the classroom stops.
    m_core.spEvents->OnDemoStop();
    ASSERT_TRUE(RunMainLoopUntil([&] { return pDelegate->IsTerminated(); }));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"StopClassroom", "display stop", "Stop(false)", "terminated"}));
}

TEST_F(TeacherQuitTest, WithoutTheStopNotificationTheQuitEndsAtTheBound) {
    auto pDelegate = Launch(std::chrono::milliseconds(200));
    StartShowcase(*pDelegate);
    COrluneLogCapture capture;
    pDelegate->applicationShouldTerminate();
    ASSERT_TRUE(RunMainLoopUntil([&] { return pDelegate->IsTerminated(); }));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"StopClassroom", "display stop", "Stop(false)", "terminated"}));
    EXPECT_EQ(capture.CountContaining("WARNING", "the demo display did not stop within 200 ms"), 1u);
}

TEST_F(TeacherQuitTest, SigtermQuitsTheSameWay) {
    auto pDelegate = Launch();
    ASSERT_TRUE(pDelegate->InstallSignalHandlers());
    m_core.spJournal->Clear();
    ::raise(SIGTERM);
    ASSERT_TRUE(RunMainLoopUntil([&] { return pDelegate->IsTerminated(); }));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Stop(false)", "terminated"}));
}

}  // namespace
