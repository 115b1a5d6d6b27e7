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
#include "queue/OrluneNotificationCenter.h"
#include "windows/StudentMainWindowController.h"
#include "OrluneQtTestMain.h"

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
    testing::InitGoogleTest(&argc, argv);
    if (OnlyListingTests()) {
        return RUN_ALL_TESTS();
    }
    using namespace orlune;
    g_pDisplay = std::make_unique<test::XvfbQtPlatform>();
    test::StartManagedDisplay(*g_pDisplay, {"640x480x24"}, g_pManager);
    g_strSkip = g_pDisplay->Why();
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    g_pManager.reset();
    return result;
}
