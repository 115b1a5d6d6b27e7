// The main window's first placement on a small screen, under a window
// manager: a private Xvfb of 1280x720 with openbox, whose title bar would
// push the window's bottom (the status line, the zoom slider) off the
// screen at the window's usual size.

// Qt before Xlib: Xlib defines macros (Bool, Status) that Qt headers refuse.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "OrluneQtTestLoop.h"
#include "TestProcess.h"
#include "XvfbQtPlatform.h"
#include "ManagedDisplayTestMain.h"
#include "mainwindow/FakeMainWindowNeighbours.h"
#include "mainwindow/TeacherMainWindowController.h"

namespace orlune {

namespace {

std::unique_ptr<test::XvfbQtPlatform> g_pDisplay;
std::unique_ptr<test::TestWindowManager> g_pManager;
std::string g_strSkip;

TEST(TeacherSmallScreenX11Test, TheFramedWindowFitsTheScreenAtItsFirstShow) {
    if (!g_strSkip.empty())
        GTEST_SKIP() << "skipped: " << g_strSkip;
    test::CallLog log;
    TeacherMainWindowController::CDependencies deps;
    deps.spCenter = COrluneNotificationCenter::Create();
    deps.spGrid = std::make_shared<test::FakeGrid>(log);
    deps.spBrowser = std::make_shared<test::FakeBrowser>(log);
    deps.spDisplayChooser = std::make_shared<test::FakeDisplayChooser>(log);
    auto upWindow = std::make_unique<TeacherMainWindowController>(std::move(deps));
    upWindow->show();
    // Framed: the window manager has told the frame it draws.
    ASSERT_TRUE(RunMainLoopUntil(
        [&] { return upWindow->windowHandle() != nullptr && upWindow->windowHandle()->frameMargins().top() > 0; }));
    const QRect area = upWindow->screen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(1280, 720));
    EXPECT_TRUE(RunMainLoopUntil([&] { return area.contains(upWindow->frameGeometry()); }))
        << "frame " << upWindow->frameGeometry().x() << "," << upWindow->frameGeometry().y() << " "
        << upWindow->frameGeometry().width() << "x" << upWindow->frameGeometry().height();
    // Only as much smaller as the screen needs.
    EXPECT_EQ(upWindow->width(), 1100);
    EXPECT_GT(upWindow->height(), 600);
    upWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

}  // namespace orlune

int main(int argc, char** argv) {
    return orlune::test::RunManagedDisplayTests(argc, argv, {"1280x720x24"}, orlune::g_pDisplay, orlune::g_pManager,
                                                orlune::g_strSkip);
}
