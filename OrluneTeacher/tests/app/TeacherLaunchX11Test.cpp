#include <gtest/gtest.h>

#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "classrooms/AddClassroomWindowController.h"
#include "app/LoopbackTeacherCore.h"
#include "OrluneLogCapture.h"
#include "OrluneQtTestLoop.h"
#include "OrluneSavedEnvironment.h"
#include "app/TeacherAppDelegate.h"
#include "mainwindow/TeacherMainWindowController.h"

using namespace orlune;

namespace {

// A first start as a new user: a home of its own with no preferences and no
// classrooms, the real core and windows on the private X server.
class TeacherLaunchTest : public testing::Test {
protected:
    void SetUp() override {
        m_folder = orlune::test::MakeTempFolder("orlune-teacher-newuser-");
        ASSERT_FALSE(m_folder.empty());
        m_environment.Save({"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"});
        ::setenv("HOME", (m_folder / "home").c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        std::filesystem::create_directories(m_folder / "home");
    }
    void TearDown() override {
        m_upDelegate.reset();
        m_environment.Restore();
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

    std::filesystem::path m_folder;
    orlune::test::CSavedEnvironment m_environment;
    std::unique_ptr<TeacherAppDelegate> m_upDelegate;
};

TEST_F(TeacherLaunchTest, ANewUserNamesTheFirstClassroomWhichThenOpens) {
    TeacherAppDelegate::CSettings settings = MakeLoopbackTeacherSettings();
    bool bTerminated = false;
    settings.onTerminated = [&] { bTerminated = true; };
    m_upDelegate = std::make_unique<TeacherAppDelegate>(std::move(settings));
    ASSERT_FALSE(std::filesystem::exists(m_folder / "home/.config/zelto"));

    // The teacher answers the window that comes up during the launch.
    bool bWasModal = false;
    QTimer teacher;
    teacher.setInterval(20);
    QObject::connect(&teacher, &QTimer::timeout, [&] {
        auto* pWindow = dynamic_cast<AddClassroomWindowController*>(QApplication::activeModalWidget());
        if (pWindow == nullptr || pWindow->editClassroomController() == nullptr || !pWindow->isVisible())
            return;
        teacher.stop();
        bWasModal = pWindow->isModal();
        EditClassroomViewController* pEditor = pWindow->editClassroomController();
        pEditor->classroomNameTxt()->setFocus();
        QTest::keyClicks(pEditor->classroomNameTxt(), QStringLiteral("Music 7a"));
        QTest::mouseClick(pEditor->doneBtn(), Qt::LeftButton);
    });
    teacher.start();
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget* pModal = QApplication::activeModalWidget())
            pModal->close();
    });
    watchdog.start(20000);
    m_upDelegate->applicationDidFinishLaunching();
    watchdog.stop();
    EXPECT_TRUE(bWasModal);

    TeacherMainWindowController* pWindow = m_upDelegate->getMainWindowController();
    ASSERT_NE(pWindow, nullptr);
    EXPECT_TRUE(pWindow->isVisible());
    ASSERT_TRUE(RunMainLoopUntil([&] { return pWindow->windowTitle().contains(QStringLiteral("Music 7a")); }))
        << pWindow->windowTitle().toStdString();
    EXPECT_TRUE(pWindow->isClassroomOpen());
    EXPECT_FALSE(pWindow->getCurrentClassroomId().isEmpty());
    // The launch made the preferences and the classroom's file on the way.
    EXPECT_TRUE(std::filesystem::exists(CTeacherPreferences::DefaultPath()));
    EXPECT_NE(m_upDelegate->getScriptController(), nullptr);

    // Quit from the keyboard takes the application's own way out
    pWindow->activateWindow();
    ASSERT_TRUE(RunMainLoopUntil([&] { return QApplication::activeWindow() == pWindow; }));
    QTest::keyClick(pWindow, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(RunMainLoopUntil([&] { return bTerminated; }, std::chrono::seconds(30)));
    EXPECT_FALSE(pWindow->isVisible());
}

}  // namespace
