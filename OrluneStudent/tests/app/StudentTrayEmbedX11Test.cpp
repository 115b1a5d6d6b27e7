#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/AppFixture.h"
#include "OrluneChildProcess.h"
#include "OrluneQtTestLoop.h"
#include "OrluneSessionBus.h"
#include "XvfbQtPlatform.h"
#include "OrluneQtTestMain.h"

// after Qt: Xlib defines macros that clash with Qt names
#include <X11/Xlib.h>

// A tray that appears after the application: the status icon starts with no
// tray host at all (a private session bus without a notifier watcher, an X
// server without a tray) and must end up embedded once trayer runs.

using namespace orlune;

namespace {

constexpr const char* kTrayer = "/usr/bin/trayer";

std::string g_strWhy;

// The X parent of a window, or 0 when it cannot be asked.
Window ParentOf(Display* pDisplay, Window window) {
    Window root = 0;
    Window parent = 0;
    Window* pChildren = nullptr;
    unsigned int nChildren = 0;
    if (!XQueryTree(pDisplay, window, &root, &parent, &pChildren, &nChildren)) {
        return 0;
    }
    if (pChildren) {
        XFree(pChildren);
    }
    return parent;
}

// The status icon's own window, once Qt made one for a tray.
QWidget* TrayIconWidget() {
    for (QWidget* pWidget : QApplication::allWidgets()) {
        if (qstrcmp(pWidget->metaObject()->className(), "QSystemTrayIconSys") == 0) {
            return pWidget;
        }
    }
    return nullptr;
}

TEST(StudentTrayEmbedX11Test, ATrayStartedLaterEmbedsTheIcon) {
    if (!g_strWhy.empty()) {
        GTEST_SKIP() << g_strWhy;
    }
    if (::access(kTrayer, X_OK) != 0) {
        GTEST_SKIP() << "trayer missing";
    }
    CAppFixture fixture;
    fixture.WriteMachineFile(1, true);
    auto setup = fixture.Setup();
    setup.bTrayIcon = true;
    CStudentAppDelegate& delegate = fixture.Launch(std::move(setup));
    ASSERT_NE(delegate.statusItem(), nullptr);
    EXPECT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_EQ(TrayIconWidget(), nullptr);

    test::CChildProcess trayer;
    ASSERT_TRUE(trayer.Start({kTrayer, "--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "64",
                              "--heighttype", "pixel", "--height", "32"}));

    std::unique_ptr<Display, int (*)(Display*)> upDisplay(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(upDisplay);
    Display* pDisplay = upDisplay.get();
    const Window root = DefaultRootWindow(pDisplay);
    // trayer takes the tray selection, Qt sees it and docks; trayer then
    // reparents the icon's window into its own
    const bool bEmbedded = RunMainLoopUntil(
        [&] {
            QWidget* pIcon = TrayIconWidget();
            if (!pIcon || !pIcon->testAttribute(Qt::WA_WState_Created)) {
                return false;
            }
            const Window parent = ParentOf(pDisplay, static_cast<Window>(pIcon->winId()));
            return parent != 0 && parent != root;
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(bEmbedded);
    EXPECT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    fixture.m_pDelegate.reset();
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (OnlyListingTests()) {
        return RUN_ALL_TESTS();
    }
    auto upDisplay = std::make_unique<test::XvfbQtPlatform>();
    if (!upDisplay->Start({"1024x768x24"})) {
        g_strWhy = "no X server: " + upDisplay->Why();
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        // a bus without a watcher, so that Qt takes the X tray
        CPrivateSessionBus bus;
        if (g_strWhy.empty() && !bus.Start()) {
            g_strWhy = "no private session bus";
        }
        if (!g_strWhy.empty()) {
            std::fprintf(stderr, "The tray embedding test is skipped: %s\n", g_strWhy.c_str());
        }
        result = RUN_ALL_TESTS();
    }
    upDisplay.reset();
    return result;
}
