// Qt before Xlib: Xlib defines macros (Bool, Status) that Qt headers refuse.
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QGuiApplication>

#include "OrluneQtTestLoop.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CX11Stacking.h"
#include "QSMBlankScreen.h"
#include "QSMBlockBrowser.h"
#include "QSMCheckBrowserWindows.h"
#include "QSMInformationView.h"
#include "queue/OrluneMainQueue.h"
#include "TestProcess.h"
#include "X11Connection.h"
#include "XvfbQtPlatform.h"
#include "ManagedDisplayTestMain.h"

namespace orlune {

namespace {

// Two X screens (each its own root) and openbox, made before the application.
std::unique_ptr<test::XvfbQtPlatform> g_pDisplay;
std::unique_ptr<test::TestWindowManager> g_pManager;
std::string g_strSkip;

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

class AttentionX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_strSkip.empty()) {
            GTEST_SKIP() << "skipped: " << g_strSkip;
        }
        ASSERT_TRUE(m_connection.IsOpen());
        ASSERT_EQ(ScreenCount(m_connection.Get()), 2);
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
        m_pFeature->backgroundColor = QColor(255, 0, 0);
        m_pFeature->fontColor = QColor(255, 255, 255);
        m_pFeature->message = "ATTENTION";
        m_pFeature->fontSize = 60;
        m_pFeature->alignment = 1;
    }
    void TearDown() override {
        m_pFeature->stop();
        QSMBlockBrowser::sharedInstance()->stop();
        QSMCheckBrowserWindows::SetExtraBrowsersForTesting({});
        m_pFeature->useBackgroundImage = false;
        m_pFeature->backgroundImage = "lock";
        m_pFeature->backgroundImageType = "jpg";
    }

    ::Window Root(int screen) { return RootWindow(m_connection.Get(), screen); }
    QSize Size(int screen) {
        return QSize(DisplayWidth(m_connection.Get(), screen), DisplayHeight(m_connection.Get(), screen));
    }

    std::uint32_t Pixel(int screen, int x, int y) { return test::ScreenPixel(m_connection.Get(), Root(screen), x, y); }

    bool CornersAre(int screen, std::uint32_t colour) {
        const QSize size = Size(screen);
        return Pixel(screen, 2, 2) == colour && Pixel(screen, size.width() - 3, 2) == colour &&
               Pixel(screen, 2, size.height() - 3) == colour &&
               Pixel(screen, size.width() - 3, size.height() - 3) == colour;
    }

    // Whether the middle band of the screen holds a white pixel.
    bool WhiteInTextBand(int screen) {
        const QSize size = Size(screen);
        XImage* pImage = XGetImage(m_connection.Get(), Root(screen), 0, size.height() / 2 - 40, size.width(), 80,
                                   AllPlanes, ZPixmap);
        if (pImage == nullptr) {
            return false;
        }
        bool bWhite = false;
        for (int y = 0; y < 80 && !bWhite; ++y) {
            for (int x = 0; x < size.width() && !bWhite; ++x) {
                bWhite = (static_cast<std::uint32_t>(XGetPixel(pImage, x, y)) & 0xFFFFFF) == kWhite;
            }
        }
        XDestroyImage(pImage);
        return bWhite;
    }

    std::vector<std::uint32_t> Children(int screen) {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* pChildren = nullptr;
        unsigned n = 0;
        XQueryTree(m_connection.Get(), Root(screen), &root, &parent, &pChildren, &n);
        std::vector<std::uint32_t> children(pChildren, pChildren + n);
        if (pChildren != nullptr) {
            XFree(pChildren);
        }
        return children;
    }

    std::vector<std::uint32_t> ShieldIDs() {
        std::vector<std::uint32_t> ids;
        for (QSMInformationView* pShield : m_pFeature->ShieldsForTesting()) {
            ids.push_back(static_cast<std::uint32_t>(pShield->winId()));
        }
        return ids;
    }

    // Whether window sits below every shield of screen 0.
    bool BelowShields(std::uint32_t window) {
        const std::vector<std::uint32_t> children = Children(0);
        const auto at = std::find(children.begin(), children.end(), window);
        if (at == children.end()) {
            return false;
        }
        const std::vector<std::uint32_t> shields = ShieldIDs();
        return std::any_of(at, children.end(), [&](std::uint32_t c) {
            return std::find(shields.begin(), shields.end(), c) != shields.end();
        });
    }

    // A round trip on the application's own X connection: every request it
    // sent before (a shield's map, unmap or destruction) has been carried
    // out. The server orders nothing between two clients, so without this a
    // look from this test's connection may come first.
    static void SyncApplication() {
        xcb_connection_t* pConnection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        std::free(xcb_get_input_focus_reply(pConnection, xcb_get_input_focus(pConnection), nullptr));
    }

    // Mapped windows that the window manager leaves alone and that cover
    // the whole of the screen: what a shield is, seen from the X server once
    // it has done what the application asked for so far.
    int FullScreenCoversUp(int screen) {
        SyncApplication();
        int count = 0;
        for (const std::uint32_t child : Children(screen)) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(m_connection.Get(), child, &attributes) != 0 &&
                attributes.map_state == IsViewable && attributes.override_redirect != 0 && attributes.x <= 0 &&
                attributes.y <= 0 && QSize(attributes.width, attributes.height) == Size(screen)) {
                ++count;
            }
        }
        return count;
    }

    // Runs everything the main queue holds now.
    bool DrainMainQueue() {
        auto pDone = std::make_shared<bool>(false);
        if (!COrluneMainQueue::Post([pDone] { *pDone = true; })) {
            return false;
        }
        return RunMainLoopUntil([&] { return *pDone; });
    }

    bool StartShields() {
        m_pFeature->start();
        return m_pFeature->getState() == 2 &&
               RunMainLoopUntil([&] { return CornersAre(0, kRed) && CornersAre(1, kRed); });
    }

    Platform::X11Connection m_connection{""};
    std::shared_ptr<QSMBlankScreen> m_pFeature = QSMBlankScreen::sharedInstance();
};

TEST_F(AttentionX11Test, WhiteOnRedOnBothScreensWithTheFocus) {
    ASSERT_TRUE(StartShields());
    EXPECT_TRUE(RunMainLoopUntil([&] { return WhiteInTextBand(0) && WhiteInTextBand(1); }));
    ASSERT_EQ(m_pFeature->ShieldsForTesting().size(), 2U);
    // The primary screen's shield has the X input focus.
    const std::uint32_t primary = ShieldIDs().front();
    EXPECT_TRUE(RunMainLoopUntil([&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_connection.Get(), &focus, &revert);
        return focus == primary;
    }));
}

TEST_F(AttentionX11Test, AWindowMappedLaterStaysBelow) {
    ASSERT_TRUE(StartShields());
    // A managed window (openbox puts it on top of its stack) and an
    // override-redirect one, both mapped by another client.
    ::Display* pDisplay = m_connection.Get();
    const ::Window managed = XCreateSimpleWindow(pDisplay, Root(0), 100, 100, 300, 200, 0, 0, 0x00FF00);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0x0000FF;
    const ::Window popup = XCreateWindow(pDisplay, Root(0), 500, 400, 200, 100, 0, CopyFromParent, InputOutput,
                                         CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapWindow(pDisplay, managed);
    XMapRaised(pDisplay, popup);
    XSync(pDisplay, False);
    EXPECT_TRUE(RunMainLoopUntil([&] {
        return BelowShields(static_cast<std::uint32_t>(popup)) && Pixel(0, 150, 150) == kRed &&
               Pixel(0, 550, 450) == kRed;
    }));
    XDestroyWindow(pDisplay, managed);
    XDestroyWindow(pDisplay, popup);
    XSync(pDisplay, False);
}

// A pupil's program unmaps a shield from a connection of its own; the
// attention screen maps it again on top.
TEST_F(AttentionX11Test, AShieldUnmappedByAnotherClientIsShownAgain) {
    ASSERT_TRUE(StartShields());
    Platform::X11Connection pupil{""};
    ASSERT_TRUE(pupil.IsOpen());
    const std::vector<std::uint32_t> shields = ShieldIDs();
    ASSERT_EQ(shields.size(), 2U);
    for (const std::uint32_t shield : shields) {
        XUnmapWindow(pupil.Get(), shield);
    }
    XSync(pupil.Get(), False);
    EXPECT_TRUE(RunMainLoopUntil([&] {
        const bool bViewable = std::all_of(shields.begin(), shields.end(), [&](std::uint32_t shield) {
            XWindowAttributes attributes{};
            return XGetWindowAttributes(m_connection.Get(), shield, &attributes) != 0 &&
                   attributes.map_state == IsViewable;
        });
        return bViewable && CornersAre(0, kRed) && CornersAre(1, kRed);
    }));
}

// Two monitors of one X screen have two shields on one root: a client that
// unmaps both at once gets both mapped again by the one check that follows,
// not one now and the other at a later stacking change.
TEST_F(AttentionX11Test, TwoShieldsOfOneRootUnmappedTogetherAreBothMappedAtOnce) {
    ::Display* pDisplay = m_connection.Get();
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = kRed;
    std::vector<std::uint32_t> shields;
    for (int i = 0; i < 2; ++i) {
        shields.push_back(static_cast<std::uint32_t>(XCreateWindow(pDisplay, Root(0), i * 512, 0, 512, 768, 0,
                                                                   CopyFromParent, InputOutput, CopyFromParent,
                                                                   CWOverrideRedirect | CWBackPixel, &attributes)));
        XMapRaised(pDisplay, shields.back());
    }
    XSync(pDisplay, False);
    CX11Stacking::SetShields(shields);
    const auto unset = std::shared_ptr<void>(nullptr, [&](void*) {
        CX11Stacking::SetShields({});
        for (const std::uint32_t shield : shields) {
            XDestroyWindow(pDisplay, shield);
        }
        XSync(pDisplay, False);
    });
    Platform::X11Connection pupil{""};
    ASSERT_TRUE(pupil.IsOpen());
    for (const std::uint32_t shield : shields) {
        XUnmapWindow(pupil.Get(), shield);
    }
    XSync(pupil.Get(), False);

    EXPECT_TRUE(CX11Stacking::RaiseShieldsIfCovered());
    SyncApplication();
    for (std::size_t i = 0; i < shields.size(); ++i) {
        XWindowAttributes mapped{};
        ASSERT_NE(XGetWindowAttributes(pDisplay, shields[i], &mapped), 0);
        EXPECT_EQ(mapped.map_state, IsViewable) << "shield " << i;
    }
}

TEST_F(AttentionX11Test, AnAboveAllCoverStaysBelowTheShields) {
    QSMCheckBrowserWindows::SetExtraBrowsersForTesting({QSMBrowserDefinition("helperbrowser", 1)});
    test::TestProcess browser;
    ASSERT_TRUE(browser.Start({ORLUNE_BROWSER_STUB, "helperbrowser"}));
    const auto answer = browser.Ask("new 200 200 400 300");
    ASSERT_TRUE(answer && answer->rfind("ok ", 0) == 0);
    const auto pBlock = QSMBlockBrowser::sharedInstance();
    pBlock->start();
    ASSERT_TRUE(RunMainLoopUntil([&] { return pBlock->CoversForTesting().size() == 1; }));
    const std::uint32_t cover = pBlock->CoversForTesting().front().coverID;
    // Before the shields: on top.
    ASSERT_TRUE(RunMainLoopUntil([&] { return Children(0).back() == cover; }));
    ASSERT_TRUE(StartShields());
    // The next scans put it just below the lowest shield and keep it there.
    ASSERT_TRUE(RunMainLoopUntil([&] {
        const std::vector<std::uint32_t> children = Children(0);
        const auto at = std::find(children.begin(), children.end(), cover);
        return at != children.end() && std::next(at) != children.end() &&
               *std::next(at) == CX11Stacking::LowestShieldFor(cover);
    }));
    const std::uint64_t scans = pBlock->GetScanCountForTesting();
    ASSERT_TRUE(RunMainLoopUntil([&] { return pBlock->GetScanCountForTesting() >= scans + 4; }));
    EXPECT_TRUE(BelowShields(cover));
    EXPECT_TRUE(CornersAre(0, kRed));
    EXPECT_EQ(Pixel(0, 300, 400), kRed);
}

TEST_F(AttentionX11Test, AfterStopTheDesktopIsBack) {
    const std::uint32_t before0 = Pixel(0, 10, 10);
    const std::uint32_t before1 = Pixel(1, 10, 10);
    ASSERT_NE(before0, kRed);
    ASSERT_TRUE(StartShields());
    m_pFeature->stop();
    EXPECT_EQ(m_pFeature->getState(), 0);
    EXPECT_TRUE(RunMainLoopUntil([&] { return Pixel(0, 10, 10) == before0 && Pixel(1, 10, 10) == before1; }));
}

// Starts and stops from the network's threads and from the main thread, in
// the orders they can meet: whatever ran last decides, after a stop no
// shield stays up nor comes up later, and a start that a stop overtook
// shows none, not even for a moment.
TEST_F(AttentionX11Test, TheLastOfStartsAndStopsDecidesWhatStaysUp) {
    enum Step { kStartElsewhere, kStopElsewhere, kStartHere, kStopHere };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int state;
        std::size_t shields;
        // Shields made on the way (two screens).
        int made;
    };
    const std::vector<Case> cases = {
        {"a queued start overtaken by a stop here", {kStartElsewhere, kStopHere}, 0, 0, 0},
        {"a queued start, a stop here, a queued start", {kStartElsewhere, kStopHere, kStartElsewhere}, 2, 2, 2},
        {"a queued start and a queued stop", {kStartElsewhere, kStopElsewhere}, 0, 0, 0},
        {"a start here and a queued stop", {kStartHere, kStopElsewhere}, 0, 0, 2},
        {"a start here, a stop here, a queued start", {kStartHere, kStopHere, kStartElsewhere}, 2, 2, 4},
    };
    int made = 0;
    m_pFeature->SetShieldHookForTesting([&](QSMInformationView&) { ++made; });
    const auto unhook = std::shared_ptr<void>(nullptr, [this](void*) { m_pFeature->SetShieldHookForTesting({}); });
    for (const Case& entry : cases) {
        ASSERT_EQ(m_pFeature->getState(), 0) << entry.name;
        made = 0;
        for (const Step step : entry.steps) {
            switch (step) {
                case kStartElsewhere:
                    std::thread([this] { m_pFeature->start(); }).join();
                    break;
                case kStopElsewhere:
                    std::thread([this] { m_pFeature->stop(); }).join();
                    break;
                case kStartHere:
                    m_pFeature->start();
                    break;
                case kStopHere:
                    m_pFeature->stop();
                    break;
            }
        }
        ASSERT_TRUE(DrainMainQueue()) << entry.name;
        EXPECT_EQ(m_pFeature->getState(), entry.state) << entry.name;
        EXPECT_EQ(m_pFeature->ShieldsForTesting().size(), entry.shields) << entry.name;
        EXPECT_EQ(made, entry.made) << entry.name;
        // One per screen while up, none once down.
        const int perScreen = entry.shields == 0 ? 0 : 1;
        EXPECT_EQ(FullScreenCoversUp(0), perScreen) << entry.name;
        EXPECT_EQ(FullScreenCoversUp(1), perScreen) << entry.name;
        m_pFeature->stop();
        ASSERT_TRUE(DrainMainQueue()) << entry.name;
        EXPECT_EQ(m_pFeature->getState(), 0) << entry.name;
        EXPECT_TRUE(m_pFeature->ShieldsForTesting().empty()) << entry.name;
        EXPECT_EQ(FullScreenCoversUp(0), 0) << entry.name;
        EXPECT_EQ(FullScreenCoversUp(1), 0) << entry.name;
    }
}

// A stop that runs while the shields are being made (here from the first
// shield's making) leaves none of them up.
TEST_F(AttentionX11Test, AStopInsideTheStartLeavesNoShield) {
    bool bStopped = false;
    m_pFeature->SetShieldHookForTesting([&](QSMInformationView&) {
        if (!bStopped) {
            bStopped = true;
            m_pFeature->stop();
        }
    });
    m_pFeature->start();
    m_pFeature->SetShieldHookForTesting({});
    ASSERT_TRUE(bStopped);
    ASSERT_TRUE(DrainMainQueue());
    EXPECT_EQ(m_pFeature->getState(), 0);
    EXPECT_TRUE(m_pFeature->ShieldsForTesting().empty());
    EXPECT_EQ(FullScreenCoversUp(0), 0);
    EXPECT_EQ(FullScreenCoversUp(1), 0);
    EXPECT_NE(Pixel(0, 2, 2), kRed);
    EXPECT_NE(Pixel(1, 2, 2), kRed);
    // The next start and stop work as ever.
    ASSERT_TRUE(StartShields());
    EXPECT_EQ(FullScreenCoversUp(0), 1);
    m_pFeature->stop();
    EXPECT_EQ(FullScreenCoversUp(0), 0);
    EXPECT_EQ(FullScreenCoversUp(1), 0);
}

// The teacher's default picture: the names the application looks up find
// pictures of its own, stretched over every screen (not a black still).
TEST_F(AttentionX11Test, TheDefaultPicturesAreShownOnEveryScreen) {
    struct Case {
        const char* name;
        const char* type;
        // A point of the motif on screen 0 (1024 x 768).
        int x;
        int y;
    };
    constexpr std::uint32_t kField = 0x223452;  // (34, 52, 82)
    constexpr std::uint32_t kMotif = 0xECF0F6;  // (236, 240, 246)
    const std::vector<Case> cases = {{"blankscreen", "png", 544, 175}, {"lock", "jpg", 544, 239}};
    for (const Case& entry : cases) {
        m_pFeature->useBackgroundImage = true;
        m_pFeature->backgroundImage = entry.name;
        m_pFeature->backgroundImageType = entry.type;
        m_pFeature->message = "";
        m_pFeature->start();
        ASSERT_EQ(m_pFeature->getState(), 2) << entry.name;
        EXPECT_TRUE(RunMainLoopUntil([&] {
            return CornersAre(0, kField) && CornersAre(1, kField) && Pixel(0, entry.x, entry.y) == kMotif;
        })) << entry.name
            << ": " << std::hex << Pixel(0, 2, 2) << " " << Pixel(0, entry.x, entry.y);
        m_pFeature->stop();
        ASSERT_EQ(m_pFeature->getState(), 0);
    }
}

TEST_F(AttentionX11Test, PictureModeWithATransparentPictureShowsTheScreenCapturedAtStart) {
    // Screen 0 shows green; screen 1 keeps its own background.
    ::Display* pDisplay = m_connection.Get();
    XSetWindowBackground(pDisplay, Root(0), 0x00FF00);
    XClearWindow(pDisplay, Root(0));
    XSync(pDisplay, False);
    ASSERT_EQ(Pixel(0, 5, 5), 0x00FF00U);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage clear(16, 16, QImage::Format_ARGB32);
    clear.fill(QColor(0, 0, 0, 0));
    ASSERT_TRUE(clear.save(folder.filePath("clear.png")));
    m_pFeature->useBackgroundImage = true;
    m_pFeature->backgroundImage = folder.filePath("clear");
    m_pFeature->backgroundImageType = "png";
    m_pFeature->message = "";
    m_pFeature->start();
    ASSERT_EQ(m_pFeature->getState(), 2);
    // Every shield shows the first display's picture, scaled to its screen.
    EXPECT_TRUE(RunMainLoopUntil([&] { return CornersAre(0, 0x00FF00) && CornersAre(1, 0x00FF00); }));
    m_pFeature->stop();
    XSetWindowBackground(pDisplay, Root(0), 0);
    XClearWindow(pDisplay, Root(0));
    XSync(pDisplay, False);
}

}  // namespace

}  // namespace orlune

int main(int argc, char** argv) {
    return orlune::test::RunManagedDisplayTests(argc, argv, {"1024x768x24", "800x600x24"}, orlune::g_pDisplay,
                                                orlune::g_pManager, orlune::g_strSkip);
}
