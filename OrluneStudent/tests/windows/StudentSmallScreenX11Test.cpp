// The student's window's first placement on a small screen, under a window
// manager: a private Xvfb of 640x480 with openbox, whose title bar would
// push the window's bottom off the screen at the window's usual size.

// Qt before Xlib: Xlib defines macros (Bool, Status) that Qt headers refuse.
#include <QApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "OrluneQtTestLoop.h"
#include "TestProcess.h"
#include "XvfbQtPlatform.h"
#include "ManagedDisplayTestMain.h"
#include "queue/OrluneNotificationCenter.h"
#include "windows/StudentMainWindowController.h"

namespace orlune {

namespace {

std::unique_ptr<test::XvfbQtPlatform> g_pDisplay;
std::unique_ptr<test::TestWindowManager> g_pManager;
std::string g_strSkip;

TEST(StudentSmallScreenX11Test, TheFramedWindowFitsTheScreenAtItsFirstShow) {
    if (!g_strSkip.empty())
        GTEST_SKIP() << "skipped: " << g_strSkip;
    CStudentMainWindowController window(COrluneNotificationCenter::Create());
    window.show();
    ASSERT_TRUE(RunMainLoopUntil(
        [&] { return window.windowHandle() != nullptr && window.windowHandle()->frameMargins().top() > 0; }));
    const QRect area = window.screen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(640, 480));
    EXPECT_TRUE(RunMainLoopUntil([&] { return area.contains(window.frameGeometry()); }))
        << "frame " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    EXPECT_EQ(window.width(), 360);
    EXPECT_GE(window.height(), 360);
}

}  // namespace

}  // namespace orlune

int main(int argc, char** argv) {
    return orlune::test::RunManagedDisplayTests(argc, argv, {"640x480x24"}, orlune::g_pDisplay, orlune::g_pManager,
                                                orlune::g_strSkip);
}
