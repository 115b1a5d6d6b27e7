#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "OrluneSavedEnvironment.h"
#include "OrluneTempFolderTest.h"
#include "hub/FakeTeacherCore.h"
#include "hub/TeacherClassroomManager.h"
#include "mainwindow/FakeMainWindowNeighbours.h"
#include "mainwindow/TeacherMainWindowController.h"

using namespace orlune;
using namespace orlune::test;

namespace {

// What the teacher finds when clicking Start Class.
enum class Found { eNothingOpen, eOpenAndStopped, eRunning };
// Where the click comes from.
enum class From { eToolbar, eMenu };

const char* FoundName(Found eFound) {
    switch (eFound) {
        case Found::eNothingOpen:
            return "NothingOpen";
        case Found::eOpenAndStopped:
            return "OpenAndStopped";
        case Found::eRunning:
            return "Running";
    }
    return "?";
}

std::string CaseName(const testing::TestParamInfo<std::tuple<Found, From>>& info) {
    const auto [eFound, eFrom] = info.param;
    return std::string(FoundName(eFound)) + (eFrom == From::eMenu ? "FromTheMenu" : "FromTheToolbar");
}

// The real main window and hub over the scripted core, with one default
// classroom on disk; the core's calls land in the journal.
class StartClassTest : public COrluneTempFolderTest, public testing::WithParamInterface<std::tuple<Found, From>> {
protected:
    void SetUp() override {
        COrluneTempFolderTest::SetUp();
        m_environment.Save({"XDG_DATA_HOME"});
        ::setenv("XDG_DATA_HOME", PathOf("data").c_str(), 1);

        m_spHub = TeacherClassroomManager::Create(m_core.Dependencies(PathOf("prefs.plist")));
        TeacherMainWindowController::CDependencies deps;
        deps.spCenter = m_core.spCenter;
        deps.spGrid = std::make_shared<FakeGrid>(m_log);
        deps.spBrowser = std::make_shared<FakeBrowser>(m_log);
        deps.spDisplayChooser = std::make_shared<FakeDisplayChooser>(m_log);
        deps.spAlertPresenter = std::make_shared<ScriptedAlertPresenter>(m_log);
        m_upWindow = std::make_unique<TeacherMainWindowController>(std::move(deps));
        m_upWindow->setClassroomActionsDelegate(m_spHub);
        m_upWindow->setClassroomManagerDelegate(m_spHub);
        m_strId = m_spHub->newClassroom(QStringLiteral("Room"), false, {}, {}, true, false, false);
        ASSERT_FALSE(m_strId.isEmpty());
    }
    void TearDown() override {
        m_upWindow.reset();
        m_spHub->uninit();
        m_spHub.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_environment.Restore();
        COrluneTempFolderTest::TearDown();
    }

    // Brings the classroom to what the click is to find, as the application
    // gets there: the open at launch starts the class, which the teacher may
    // have stopped since.
    void Arrange(Found eFound) {
        if (eFound == Found::eNothingOpen)
            return;
        m_spHub->openClassroom(m_strId, false);
        m_spHub->onStatusChanged(eStarting);
        m_spHub->onStatusChanged(eStarted);
        if (eFound == Found::eOpenAndStopped) {
            m_spHub->stopClassroom();
            m_spHub->onStatusChanged(eStopping);
            m_spHub->onStatusChanged(eStopped);
        }
    }

    void Click(From eFrom) {
        if (eFrom == From::eMenu) {
            QAction* pItem = m_upWindow->startClassMenuItem();
            ASSERT_NE(pItem, nullptr);
            ASSERT_TRUE(pItem->isEnabled());
            pItem->trigger();
            return;
        }
        auto* pButton = qobject_cast<QAbstractButton*>(m_upWindow->toolbarButton(ToolbarItemId::eStartClass));
        ASSERT_NE(pButton, nullptr);
        ASSERT_TRUE(pButton->isEnabled());
        pButton->click();
    }

    CFakeCore m_core;
    CallLog m_log;
    std::shared_ptr<TeacherClassroomManager> m_spHub;
    std::unique_ptr<TeacherMainWindowController> m_upWindow;
    QString m_strId;
    CSavedEnvironment m_environment;
};

// One click asks the core for exactly one start when the class is not
// running (the core refuses a second one with an error), however the
// classroom came to be open, and for a stop and no start while it runs.
// The students are asked for thumbnails once the start is asked for.
TEST_P(StartClassTest, OneClickStartsOrStopsTheClassOnce) {
    const auto [eFound, eFrom] = GetParam();
    Arrange(eFound);
    m_core.spJournal->Clear();

    Click(eFrom);

    const std::vector<std::string> lines = m_core.spJournal->Lines();
    const std::string strStart = "StartClassroom " + m_strId.toStdString();
    const auto nStarts = std::count(lines.begin(), lines.end(), strStart);
    const auto nStops = std::count(lines.begin(), lines.end(), std::string("StopClassroom"));
    if (eFound == Found::eRunning) {
        EXPECT_EQ(nStarts, 0);
        EXPECT_EQ(nStops, 1);
        return;
    }
    EXPECT_EQ(nStarts, 1);
    EXPECT_EQ(nStops, 0);
    const auto itStart = std::find(lines.begin(), lines.end(), strStart);
    const auto itSize = std::find(lines.begin(), lines.end(), std::string("SetThumbnailSize 160x90"));
    EXPECT_NE(itSize, lines.end()) << "the students were not asked for thumbnails";
    EXPECT_TRUE(itStart < itSize) << "thumbnails asked for before the start";
    EXPECT_TRUE(m_upWindow->isClassroomOpen());
    EXPECT_EQ(m_upWindow->getCurrentClassroomId(), m_strId);
}

INSTANTIATE_TEST_SUITE_P(EveryStateFromBothPlaces, StartClassTest,
                         testing::Combine(testing::Values(Found::eNothingOpen, Found::eOpenAndStopped, Found::eRunning),
                                          testing::Values(From::eToolbar, From::eMenu)),
                         CaseName);

}  // namespace
