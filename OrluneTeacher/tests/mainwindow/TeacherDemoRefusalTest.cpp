// A demo of a screen larger than a demo can send, started from the real main
// window through the real hub over the scripted core, on a made-up screen:
// the teacher is told in the window why nothing happened, with the screen's
// size.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DisplaySynthetic.h"
#include "IOrluneEntityUser.h"
#include "OrluneLogCapture.h"
#include "OrluneSavedEnvironment.h"
#include "OrluneTempFolderTest.h"
#include "PlatformBackends.h"
#include "hub/FakeTeacherCore.h"
#include "hub/TeacherClassroomManager.h"
#include "mainwindow/FakeMainWindowNeighbours.h"
#include "mainwindow/TeacherMainWindowController.h"

using namespace orlune;
using namespace orlune::test;

namespace {

// The teacher's displays: an ordinary one first, then the one the case
// gives.
constexpr Platform::DisplayId kOrdinary = 1;
constexpr Platform::DisplayId kChosen = 2;

class DemoRefusalTest : public COrluneTempFolderTest {
protected:
    void SetUp() override {
        COrluneTempFolderTest::SetUp();
        m_environment.Save({"XDG_DATA_HOME"});
        ::setenv("XDG_DATA_HOME", PathOf("data").c_str(), 1);
        m_spScreen->AddDisplay(kOrdinary, 0, 0, 1920, 1080, true);
        Platform::InstallBackends(m_spScreen, m_spScreen);

        m_spHub = TeacherClassroomManager::Create(m_core.Dependencies(PathOf("prefs.plist")));
        TeacherMainWindowController::CDependencies deps;
        deps.spCenter = m_core.spCenter;
        m_spGrid = std::make_shared<FakeGrid>(m_log);
        m_spGrid->nStudents = m_spGrid->nConnected = 1;
        deps.spGrid = m_spGrid;
        deps.spBrowser = std::make_shared<FakeBrowser>(m_log);
        m_spChooser = std::make_shared<FakeDisplayChooser>(m_log);
        deps.spDisplayChooser = m_spChooser;
        deps.spAlertPresenter = std::make_shared<ScriptedAlertPresenter>(m_log);
        m_upWindow = std::make_unique<TeacherMainWindowController>(std::move(deps));
        m_upWindow->setClassroomActionsDelegate(m_spHub);
        m_upWindow->setClassroomManagerDelegate(m_spHub);

        // A running class with one connected student.
        const QString strId = m_spHub->newClassroom(QStringLiteral("Room"), false, {}, {}, true, false, false);
        ASSERT_FALSE(strId.isEmpty());
        QVariantMap mapStudent{{QStringLiteral("StudentName"), QStringLiteral("pc-1")},
                               {QStringLiteral("StudentIP"), 0x0100007F}};
        ASSERT_TRUE(m_spHub->addStudentToClassroom(strId, mapStudent));
        ASSERT_TRUE(m_spHub->saveClassroomToStorage(strId));
        m_spHub->openClassroom(strId, false);
        m_spHub->onStatusChanged(eStarting);
        m_spHub->onStatusChanged(eStarted);
        std::shared_ptr<IOrluneEntityUser> spUser;
        ASSERT_TRUE(
            m_spHub->getClassroom(strId)->GetUser(mapStudent.value("StudentID").toString().toStdString(), spUser));
        spUser->SetConnected(true);
        m_spHub->onStudentJoin(spUser);
        ASSERT_TRUE(m_upWindow->IsClassroomStarted());
    }
    void TearDown() override {
        m_upWindow.reset();
        if (m_spHub)
            m_spHub->uninit();
        m_spHub.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Platform::InstallBackends(nullptr, nullptr);
        m_environment.Restore();
        COrluneTempFolderTest::TearDown();
    }

    // Features > Demo Full Screen, then the display chosen in the chooser.
    void StartDemoOn(int nDisplayIndex) {
        m_upWindow->validateVisibleItems();
        QAction* pItem = m_upWindow->menuItem(MenuItemId::eDemoFullScreen);
        ASSERT_NE(pItem, nullptr);
        ASSERT_TRUE(pItem->isEnabled());
        m_spChooser->pending = nullptr;
        pItem->trigger();
        ASSERT_TRUE(m_spChooser->pending);
        m_spChooser->pending(nDisplayIndex);
    }
    // Demo starts the core was asked for.
    long DemoStartsAsked() {
        const std::vector<std::string> lines = m_core.spJournal->Lines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& strLine) {
            return strLine.rfind("StartCommand " + std::to_string(eFeatureDemo) + " ", 0) == 0;
        });
    }
    // The window's alert strip as shown, empty when there is none.
    QString ShownAlert() const {
        const auto spAlert = m_upWindow->modelessAlert();
        return spAlert && spAlert->isShown() ? spAlert->getAlertString() : QString();
    }

    CFakeCore m_core;
    CallLog m_log;
    std::shared_ptr<Platform::DisplaySynthetic> m_spScreen = std::make_shared<Platform::DisplaySynthetic>();
    std::shared_ptr<TeacherClassroomManager> m_spHub;
    std::shared_ptr<FakeGrid> m_spGrid;
    std::shared_ptr<FakeDisplayChooser> m_spChooser;
    std::unique_ptr<TeacherMainWindowController> m_upWindow;
    CSavedEnvironment m_environment;
};

// A display wider or taller than a demo covers (8128 pixels a side do, 8129
// do not) is refused before any student is asked, and the window's alert
// strip gives its size, with a Close button alone; one line at WARNING says
// it, nothing at ERROR. A display that fits starts the demo, and the alert,
// no longer true, goes.
TEST_F(DemoRefusalTest, AScreenTooLargeForADemoIsToldInTheWindowWithItsSize) {
    struct Case {
        std::uint32_t nWidth;
        std::uint32_t nHeight;
        const char* pszSize;
    };
    const Case refused[] = {{10240, 1080, "10240 x 1080"}, {8129, 64, "8129 x 64"}, {1280, 8129, "1280 x 8129"}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.pszSize);
        m_spScreen->AddDisplay(kChosen, 1920, 0, c.nWidth, c.nHeight);
        COrluneLogCapture capture;
        StartDemoOn(1);
        EXPECT_EQ(DemoStartsAsked(), 0);
        EXPECT_FALSE(m_spHub->IsDemoActive());
        EXPECT_FALSE(m_upWindow->menuItem(MenuItemId::eDemoFullScreen)->isChecked());
        const QString strShown = ShownAlert();
        EXPECT_TRUE(strShown.contains(QString::fromLatin1(c.pszSize))) << strShown.toStdString();
        EXPECT_TRUE(strShown.contains(QStringLiteral("too large"))) << strShown.toStdString();
        ASSERT_TRUE(m_upWindow->modelessAlert());
        EXPECT_EQ(m_upWindow->modelessAlert()->view()->parentWidget(), m_upWindow->contentView());
        EXPECT_TRUE(m_upWindow->modelessAlert()->firstButton()->isHidden());
        EXPECT_EQ(m_upWindow->modelessAlert()->secondButton()->text(), QStringLiteral("Close"));
        EXPECT_EQ(capture.CountContaining("WARNING", std::string("the screen of ") + c.pszSize + " is too large"), 1u);
        EXPECT_EQ(capture.CountContaining("ERROR", ""), 0u);
        m_spScreen->RemoveDisplay(kChosen);
    }

    // The teacher closes it: it goes.
    m_upWindow->modelessAlert()->onSecondButton();
    EXPECT_EQ(ShownAlert(), QString());

    // Refused once more, then the widest that fits: the demo starts and the
    // alert goes.
    m_spScreen->AddDisplay(kChosen, 1920, 0, 10240, 1080);
    StartDemoOn(1);
    EXPECT_TRUE(ShownAlert().contains(QStringLiteral("10240 x 1080")));
    m_spScreen->RemoveDisplay(kChosen);
    m_spScreen->AddDisplay(kChosen, 1920, 0, 8128, 8128);
    StartDemoOn(1);
    EXPECT_EQ(DemoStartsAsked(), 1);
    EXPECT_TRUE(m_spHub->IsFullScreenDemoActive());
    EXPECT_EQ(ShownAlert(), QString());
}

}  // namespace
