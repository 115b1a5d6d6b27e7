// Qt before Xlib: Xlib defines macros (Bool, Status) that Qt headers refuse.
#include <QApplication>

#include "OrluneQtTestLoop.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "queue/OrluneMainQueue.h"
#include "QSMBlockBrowser.h"
#include "TestProcess.h"
#include "X11Connection.h"
#include "XvfbQtPlatform.h"
#include "ManagedDisplayTestMain.h"

namespace orlune {

namespace {

// The program's X session: Xvfb with openbox, made before the application.
std::unique_ptr<test::XvfbQtPlatform> g_pDisplay;
std::unique_ptr<test::TestWindowManager> g_pManager;
std::string g_strSkip;

constexpr std::uint32_t kCoverColour = 0x6699CC;  // (0.4, 0.6, 0.8)

using Covers = std::vector<QSMBlockBrowser::CoverForTesting>;

// A process named like a browser (or not) whose windows the tests move.
class Browser {
public:
    explicit Browser(const std::string& name) { m_bReady = m_process.Start({ORLUNE_BROWSER_STUB, name}); }
    // The client window made, 0 on failure.
    std::uint32_t New(int x, int y, int width, int height, bool bMaximised = false) {
        const auto answer =
            m_process.Ask((bMaximised ? "newmax " : "new ") + std::to_string(x) + " " + std::to_string(y) + " " +
                          std::to_string(width) + " " + std::to_string(height));
        if (!answer || answer->rfind("ok ", 0) != 0) {
            return 0;
        }
        return static_cast<std::uint32_t>(std::stoul(answer->substr(3)));
    }
    bool Do(const std::string& command) { return m_process.Ask(command) == std::optional<std::string>("ok"); }
    bool IsReady() const { return m_bReady; }

private:
    test::TestProcess m_process;
    bool m_bReady = false;
};

class WebBlockingX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_strSkip.empty()) {
            GTEST_SKIP() << "skipped: " << g_strSkip;
        }
        ASSERT_TRUE(m_connection.IsOpen());
        m_pFeature = QSMBlockBrowser::sharedInstance();
    }
    void TearDown() override {
        if (m_pFeature) {
            m_pFeature->stop();
            EXPECT_EQ(m_pFeature->getState(), 0);
        }
    }

    void Start() {
        m_pFeature->start();
        ASSERT_EQ(m_pFeature->getState(), 2);
    }

    // The root's child that holds a client window.
    std::uint32_t TopLevelOf(std::uint32_t client) {
        ::Window window = client;
        while (true) {
            ::Window root = 0;
            ::Window parent = 0;
            ::Window* pChildren = nullptr;
            unsigned n = 0;
            if (XQueryTree(m_connection.Get(), window, &root, &parent, &pChildren, &n) == 0) {
                return 0;
            }
            if (pChildren != nullptr) {
                XFree(pChildren);
            }
            if (parent == root) {
                return static_cast<std::uint32_t>(window);
            }
            window = parent;
        }
    }

    ScreenRect Bounds(std::uint32_t window) {
        XWindowAttributes a{};
        XGetWindowAttributes(m_connection.Get(), window, &a);
        return ScreenRect{a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
    }

    std::int32_t FrameTop(std::uint32_t client) {
        const Atom extents = XInternAtom(m_connection.Get(), "_NET_FRAME_EXTENTS", False);
        Atom type = None;
        int format = 0;
        unsigned long n = 0;
        unsigned long after = 0;
        unsigned char* pData = nullptr;
        std::int32_t top = 0;
        if (XGetWindowProperty(m_connection.Get(), client, extents, 0, 4, False, XA_CARDINAL, &type, &format, &n,
                               &after, &pData) == Success &&
            n == 4) {
            top = static_cast<std::int32_t>(reinterpret_cast<unsigned long*>(pData)[2]);
        }
        if (pData != nullptr) {
            XFree(pData);
        }
        return top;
    }

    std::uint32_t Pixel(int x, int y) { return test::ScreenPixel(m_connection.Get(), m_connection.Root(), x, y); }

    // How many rows of the rectangle on the screen hold a nearly white pixel
    // (the notice's white text, smoothed at its edges).
    int WhiteRows(const ScreenRect& rect) {
        XImage* pImage =
            XGetImage(m_connection.Get(), m_connection.Root(), rect.x, rect.y, static_cast<unsigned>(rect.width),
                      static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
        if (pImage == nullptr) {
            return -1;
        }
        int nRows = 0;
        for (int y = 0; y < rect.height; ++y) {
            bool bFound = false;
            for (int x = 0; x < rect.width && !bFound; ++x) {
                const auto pixel = static_cast<std::uint32_t>(XGetPixel(pImage, x, y));
                bFound = ((pixel >> 16) & 0xFF) >= 0xD0 && ((pixel >> 8) & 0xFF) >= 0xD0 && (pixel & 0xFF) >= 0xD0;
            }
            nRows += bFound ? 1 : 0;
        }
        XDestroyImage(pImage);
        return nRows;
    }

    // The root's child directly above window, 0 when it is the top one.
    std::uint32_t WindowAbove(std::uint32_t window) {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* pChildren = nullptr;
        unsigned n = 0;
        XQueryTree(m_connection.Get(), m_connection.Root(), &root, &parent, &pChildren, &n);
        std::uint32_t above = 0;
        for (unsigned i = 0; i + 1 < n; ++i) {
            if (pChildren[i] == window) {
                above = static_cast<std::uint32_t>(pChildren[i + 1]);
            }
        }
        if (pChildren != nullptr) {
            XFree(pChildren);
        }
        return above;
    }

    std::optional<QSMBlockBrowser::CoverForTesting> CoverOf(std::uint32_t topLevel) {
        for (const auto& cover : m_pFeature->CoversForTesting()) {
            if (cover.windowID == topLevel) {
                return cover;
            }
        }
        return std::nullopt;
    }

    // Runs the main loop until the cover of topLevel is over its expected
    // rectangle and painted, directly above it.
    bool WaitCovered(std::uint32_t client, std::uint32_t topLevel) {
        return RunMainLoopUntil([&] {
            const auto cover = CoverOf(topLevel);
            if (!cover) {
                return false;
            }
            const ScreenRect bounds = Bounds(topLevel);
            const std::int32_t top = FrameTop(client);
            const ScreenRect expected{bounds.x, bounds.y + top, bounds.width, bounds.height - top};
            return cover->rect == expected && WindowAbove(topLevel) == cover->coverID &&
                   Pixel(expected.x + 3, expected.y + 3) == kCoverColour;
        });
    }

    // Runs every main-queue step queued so far.
    static void Flush() {
        auto pDone = std::make_shared<bool>(false);
        COrluneMainQueue::Post([pDone] { *pDone = true; });
        ASSERT_TRUE(RunMainLoopUntil([pDone] { return *pDone; }));
    }

    // A marker browser window covered: every scan before has been applied.
    void CoverMarker(Browser& browser) {
        const std::uint32_t marker = browser.New(700, 500, 200, 150);
        ASSERT_NE(marker, 0U);
        ASSERT_TRUE(WaitCovered(marker, TopLevelOf(marker)));
        ASSERT_TRUE(browser.Do("destroy " + std::to_string(marker)));
    }

    Platform::X11Connection m_connection{""};
    std::shared_ptr<QSMBlockBrowser> m_pFeature;
};

TEST_F(WebBlockingX11Test, ABrowserWindowIsCoveredBelowItsTitleBarWithinTwoScans) {
    Browser browser("firefox");
    ASSERT_TRUE(browser.IsReady());
    Start();
    ASSERT_TRUE(m_pFeature->WaitForScansForTesting(1));
    const std::uint32_t client = browser.New(100, 120, 400, 300);
    ASSERT_NE(client, 0U);
    const std::uint64_t scansWhenShown = m_pFeature->GetScanCountForTesting();
    const std::uint32_t topLevel = TopLevelOf(client);
    ASSERT_TRUE(WaitCovered(client, topLevel));
    const auto cover = CoverOf(topLevel);
    ASSERT_TRUE(cover);
    EXPECT_LE(cover->createdInScan, scansWhenShown + 2);
    // openbox draws a title bar; it stays visible above the cover.
    const ScreenRect bounds = Bounds(topLevel);
    const std::int32_t top = FrameTop(client);
    ASSERT_GT(top, 0);
    EXPECT_NE(Pixel(bounds.x + bounds.width / 2, bounds.y + top / 2), kCoverColour);
    EXPECT_EQ(Pixel(bounds.x + 3, bounds.y + bounds.height - 3), kCoverColour);
}

TEST_F(WebBlockingX11Test, TheCoversTextGrowsWithTheCoveredWindow) {
    Browser browser("firefox");
    ASSERT_TRUE(browser.IsReady());
    Start();
    // the text's height on screen, for a browser of each size
    std::vector<int> heights;
    for (const auto& [width, height] : {std::pair{380, 230}, std::pair{760, 460}}) {
        const std::uint32_t client = browser.New(40, 40, width, height);
        ASSERT_NE(client, 0U);
        const std::uint32_t topLevel = TopLevelOf(client);
        ASSERT_TRUE(WaitCovered(client, topLevel));
        const auto cover = CoverOf(topLevel);
        ASSERT_TRUE(cover);
        int nRows = 0;
        ASSERT_TRUE(RunMainLoopUntil([&] {
            nRows = WhiteRows(cover->rect);
            return nRows > 0;
        }));
        heights.push_back(nRows);
        ASSERT_TRUE(browser.Do("destroy " + std::to_string(client)));
        ASSERT_TRUE(RunMainLoopUntil([&] { return !CoverOf(topLevel); }));
    }
    // a twentieth of the cover's height: some 23 pixels on 460, not the
    // desktop's 9-pixel default; and it scales with the window
    EXPECT_GE(heights[1], 16);
    EXPECT_GE(heights[1] * 10, heights[0] * 16);
}

TEST_F(WebBlockingX11Test, TheCoverFollowsMovesAndResizes) {
    Browser browser("opera");
    ASSERT_TRUE(browser.IsReady());
    Start();
    const std::uint32_t client = browser.New(50, 60, 300, 200);
    ASSERT_NE(client, 0U);
    const std::uint32_t topLevel = TopLevelOf(client);
    ASSERT_TRUE(WaitCovered(client, topLevel));
    ASSERT_TRUE(browser.Do("move " + std::to_string(client) + " 400 300"));
    ASSERT_TRUE(RunMainLoopUntil([&] { return Bounds(topLevel).x >= 390; }));
    ASSERT_TRUE(WaitCovered(client, topLevel));
    EXPECT_EQ(CoverOf(topLevel)->rect.x, Bounds(topLevel).x);
    ASSERT_TRUE(browser.Do("resize " + std::to_string(client) + " 500 380"));
    ASSERT_TRUE(RunMainLoopUntil([&] { return Bounds(topLevel).height > 380; }));
    ASSERT_TRUE(WaitCovered(client, topLevel));
}

TEST_F(WebBlockingX11Test, AScreenSizedWindowIsCoveredWhole) {
    Browser browser("chrome");
    ASSERT_TRUE(browser.IsReady());
    Start();
    const std::uint32_t client = browser.New(0, 0, 600, 400, true);
    ASSERT_NE(client, 0U);
    const std::uint32_t topLevel = TopLevelOf(client);
    ASSERT_TRUE(RunMainLoopUntil([&] {
        const auto cover = CoverOf(topLevel);
        return cover && cover->rect == (ScreenRect{0, 0, 1024, 768}) && Pixel(512, 2) == kCoverColour;
    }));
    EXPECT_GT(FrameTop(client), 0);
}

TEST_F(WebBlockingX11Test, TwoWindowsClosedAtOnceLoseBothCoversInOneScan) {
    Browser browser("firefox-esr");
    ASSERT_TRUE(browser.IsReady());
    Start();
    const std::uint32_t first = browser.New(10, 10, 300, 200);
    const std::uint32_t second = browser.New(320, 10, 300, 200);
    ASSERT_TRUE(WaitCovered(first, TopLevelOf(first)));
    ASSERT_TRUE(WaitCovered(second, TopLevelOf(second)));
    const std::int64_t firstTop = TopLevelOf(first);
    const std::int64_t secondTop = TopLevelOf(second);
    ASSERT_TRUE(browser.Do("destroy " + std::to_string(first) + " " + std::to_string(second)));
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_pFeature->CoversForTesting().empty(); }));
    std::optional<std::uint64_t> firstScan;
    std::optional<std::uint64_t> secondScan;
    for (const auto& [scan, window] : m_pFeature->ClosedForTesting()) {
        if (window == firstTop) {
            firstScan = scan;
        } else if (window == secondTop) {
            secondScan = scan;
        }
    }
    ASSERT_TRUE(firstScan && secondScan);
    EXPECT_EQ(*firstScan, *secondScan);
}

TEST_F(WebBlockingX11Test, UnmapDropsTheCoverAndRemapBringsANewOne) {
    Browser browser("firefox");
    ASSERT_TRUE(browser.IsReady());
    Start();
    const std::uint32_t client = browser.New(100, 100, 300, 200);
    const std::uint32_t topLevel = TopLevelOf(client);
    ASSERT_TRUE(WaitCovered(client, topLevel));
    const std::uint32_t oldCover = CoverOf(topLevel)->coverID;
    ASSERT_TRUE(browser.Do("iconify " + std::to_string(client)));
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_pFeature->CoversForTesting().empty(); }));
    ASSERT_TRUE(browser.Do("map " + std::to_string(client)));
    const std::uint32_t shownAgain = TopLevelOf(client);
    ASSERT_TRUE(WaitCovered(client, shownAgain));
    EXPECT_NE(CoverOf(shownAgain)->coverID, oldCover);
    ASSERT_TRUE(browser.Do("unmap " + std::to_string(client)));
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_pFeature->CoversForTesting().empty(); }));
}

// A pupil's program unmaps the cover from a connection of its own; the next
// scans map it again over the browser.
TEST_F(WebBlockingX11Test, ACoverUnmappedByAnotherClientIsShownAgain) {
    Browser browser("firefox");
    ASSERT_TRUE(browser.IsReady());
    Start();
    const std::uint32_t client = browser.New(120, 140, 360, 260);
    ASSERT_NE(client, 0U);
    const std::uint32_t topLevel = TopLevelOf(client);
    ASSERT_TRUE(WaitCovered(client, topLevel));
    const auto cover = CoverOf(topLevel);
    ASSERT_TRUE(cover);
    Platform::X11Connection pupil{""};
    ASSERT_TRUE(pupil.IsOpen());
    for (int round = 0; round < 2; ++round) {
        XUnmapWindow(pupil.Get(), cover->coverID);
        XSync(pupil.Get(), False);
        ASSERT_TRUE(RunMainLoopUntil([&] {
            XWindowAttributes attributes{};
            return XGetWindowAttributes(m_connection.Get(), cover->coverID, &attributes) != 0 &&
                   attributes.map_state == IsViewable && WindowAbove(topLevel) == cover->coverID &&
                   Pixel(cover->rect.x + 3, cover->rect.y + 3) == kCoverColour;
        })) << "round "
            << round;
        // the same cover, shown again
        ASSERT_TRUE(CoverOf(topLevel));
        EXPECT_EQ(CoverOf(topLevel)->coverID, cover->coverID);
    }
}

// Any client may write _NET_FRAME_EXTENTS on the browser's window; the strip
// left bare stays the title bar openbox draws.
TEST_F(WebBlockingX11Test, AWidenedFrameExtentUncoversNoMoreThanTheTitleBar) {
    Browser browser("chrome");
    ASSERT_TRUE(browser.IsReady());
    Start();
    const std::uint32_t client = browser.New(60, 80, 420, 320);
    ASSERT_NE(client, 0U);
    const std::uint32_t topLevel = TopLevelOf(client);
    ASSERT_TRUE(WaitCovered(client, topLevel));
    const ScreenRect bounds = Bounds(topLevel);
    const std::int32_t top = FrameTop(client);
    // openbox's title bar: a few tens of pixels, far below the widened 120
    ASSERT_GT(top, 0);
    ASSERT_LT(top, 60);
    Platform::X11Connection pupil{""};
    ASSERT_TRUE(pupil.IsOpen());
    const Atom extents = XInternAtom(pupil.Get(), "_NET_FRAME_EXTENTS", False);
    const long widened[] = {0, 0, 120, 0};
    XChangeProperty(pupil.Get(), client, extents, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(widened), 4);
    XSync(pupil.Get(), False);
    ASSERT_EQ(FrameTop(client), 120);
    ASSERT_TRUE(m_pFeature->WaitForScansForTesting(m_pFeature->GetScanCountForTesting() + 3));
    Flush();
    const auto cover = CoverOf(topLevel);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->rect, (ScreenRect{bounds.x, bounds.y + top, bounds.width, bounds.height - top}));
    EXPECT_EQ(Pixel(bounds.x + bounds.width / 2, bounds.y + top + 3), kCoverColour);
}

TEST_F(WebBlockingX11Test, OnlyExactProcessNamesAreCovered) {
    Browser longer("firefox-beta");
    Browser otherCase("Firefox");
    Browser plain("xterm");
    Browser marker("chrome");
    ASSERT_TRUE(longer.IsReady() && otherCase.IsReady() && plain.IsReady() && marker.IsReady());
    Start();
    ASSERT_NE(longer.New(10, 10, 200, 150), 0U);
    ASSERT_NE(otherCase.New(220, 10, 200, 150), 0U);
    ASSERT_NE(plain.New(430, 10, 200, 150), 0U);
    const std::uint32_t markerClient = marker.New(640, 10, 200, 150);
    ASSERT_TRUE(WaitCovered(markerClient, TopLevelOf(markerClient)));
    ASSERT_TRUE(m_pFeature->WaitForScansForTesting(m_pFeature->GetScanCountForTesting() + 2));
    Flush();
    EXPECT_EQ(m_pFeature->CoversForTesting().size(), 1U);
}

TEST_F(WebBlockingX11Test, StopClosesEveryCoverBeforeStateZero) {
    Browser browser("firefox");
    ASSERT_TRUE(browser.IsReady());
    Start();
    const std::uint32_t client = browser.New(100, 100, 300, 200);
    const std::uint32_t topLevel = TopLevelOf(client);
    ASSERT_TRUE(WaitCovered(client, topLevel));
    const std::uint32_t coverID = CoverOf(topLevel)->coverID;
    m_pFeature->stop();
    EXPECT_EQ(m_pFeature->getState(), 0);
    EXPECT_TRUE(m_pFeature->CoversForTesting().empty());
    // The cover window is gone from the screen.
    EXPECT_TRUE(RunMainLoopUntil([&] {
        XWindowAttributes a{};
        return XGetWindowAttributes(m_connection.Get(), coverID, &a) == 0 || a.map_state != IsViewable;
    }));
}

TEST_F(WebBlockingX11Test, ScansQueuedBeforeStopMakeNoCover) {
    Browser browser("firefox");
    ASSERT_TRUE(browser.IsReady());
    const std::uint32_t client = browser.New(100, 100, 300, 200);
    Start();
    // The main loop does not run: every scan stays queued until after stop.
    ASSERT_TRUE(m_pFeature->WaitForScansForTesting(3));
    m_pFeature->stop();
    ASSERT_EQ(m_pFeature->getState(), 0);
    Flush();
    EXPECT_TRUE(m_pFeature->CoversForTesting().empty());
    EXPECT_TRUE(browser.Do("destroy " + std::to_string(client)));
}

TEST_F(WebBlockingX11Test, WindowsMadeAndDestroyedInALoopLeaveNoCover) {
    Browser churn("firefox");
    Browser marker("opera");
    ASSERT_TRUE(churn.IsReady() && marker.IsReady());
    Start();
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(churn.Do("churn 40"));
        Flush();
    }
    CoverMarker(marker);
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_pFeature->CoversForTesting().empty(); }));
}

// A pupil's program takes a browser window out of the window manager's hands
// (unmapped, made override-redirect and mapped again, as xdotool does): the
// window, now a top-level of its own without a frame, is covered whole.
TEST_F(WebBlockingX11Test, ABrowserWindowMadeOverrideRedirectIsCoveredWhole) {
    Browser browser("firefox");
    ASSERT_TRUE(browser.IsReady());
    Start();
    const std::uint32_t client = browser.New(100, 120, 400, 300);
    ASSERT_NE(client, 0U);
    ASSERT_TRUE(WaitCovered(client, TopLevelOf(client)));
    Platform::X11Connection pupil{""};
    ASSERT_TRUE(pupil.IsOpen());
    XUnmapWindow(pupil.Get(), client);
    XSync(pupil.Get(), False);
    // openbox lets it go back to the root.
    ASSERT_TRUE(RunMainLoopUntil([&] { return TopLevelOf(client) == client; }));
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(pupil.Get(), client, CWOverrideRedirect, &attributes);
    XMapRaised(pupil.Get(), client);
    XSync(pupil.Get(), False);
    EXPECT_TRUE(RunMainLoopUntil([&] {
        const auto cover = CoverOf(client);
        const ScreenRect bounds = Bounds(client);
        return cover && cover->rect == bounds && WindowAbove(client) == cover->coverID &&
               Pixel(bounds.x + 3, bounds.y + 3) == kCoverColour &&
               Pixel(bounds.x + bounds.width - 4, bounds.y + bounds.height - 4) == kCoverColour;
    }));
}

// A pupil's program reparents a browser window into a window of its own,
// framed by openbox or override-redirect: the pupil's top-level is covered
// (below openbox's title bar), and with it the browser inside.
TEST_F(WebBlockingX11Test, ABrowserWindowReparentedIntoAnotherProgramsWindowIsCovered) {
    for (const bool bOverrideRedirect : {false, true}) {
        SCOPED_TRACE(bOverrideRedirect ? "override-redirect window" : "managed window");
        Browser browser("chrome");
        ASSERT_TRUE(browser.IsReady());
        Start();
        const std::uint32_t client = browser.New(80, 90, 300, 200);
        ASSERT_NE(client, 0U);
        ASSERT_TRUE(WaitCovered(client, TopLevelOf(client)));
        Platform::X11Connection pupil{""};
        ASSERT_TRUE(pupil.IsOpen());
        ::Display* pDisplay = pupil.Get();
        XSetWindowAttributes attributes{};
        attributes.override_redirect = bOverrideRedirect ? True : False;
        attributes.background_pixel = 0x00FF00;
        attributes.event_mask = StructureNotifyMask;
        const ::Window own = XCreateWindow(pDisplay, pupil.Root(), 500, 300, 420, 320, 0, CopyFromParent, InputOutput,
                                           CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
        XMapRaised(pDisplay, own);
        XSync(pDisplay, False);
        // Shown (framed by openbox when it is managed), and nothing of a
        // browser yet: no cover.
        ASSERT_TRUE(RunMainLoopUntil([&] {
            XWindowAttributes state{};
            return XGetWindowAttributes(pDisplay, own, &state) != 0 && state.map_state == IsViewable &&
                   (bOverrideRedirect || TopLevelOf(static_cast<std::uint32_t>(own)) != own);
        }));
        const std::uint32_t ownTop = TopLevelOf(static_cast<std::uint32_t>(own));
        ASSERT_TRUE(m_pFeature->WaitForScansForTesting(m_pFeature->GetScanCountForTesting() + 2));
        Flush();
        EXPECT_FALSE(CoverOf(ownTop));

        // Taken from openbox first (unmapped, so that openbox lets it go
        // back to the root), then put into the pupil's window and shown.
        XUnmapWindow(pDisplay, client);
        XSync(pDisplay, False);
        ASSERT_TRUE(RunMainLoopUntil([&] { return TopLevelOf(client) == client; }));
        XReparentWindow(pDisplay, client, own, 20, 30);
        XMapWindow(pDisplay, client);
        XSync(pDisplay, False);
        ASSERT_EQ(TopLevelOf(client), ownTop);
        // The browser on the screen.
        int x = 0;
        int y = 0;
        ::Window child = 0;
        XTranslateCoordinates(pDisplay, client, pupil.Root(), 0, 0, &x, &y, &child);
        const ScreenRect browserRect{x, y, 300, 200};
        EXPECT_TRUE(RunMainLoopUntil([&] {
            const auto cover = CoverOf(ownTop);
            const ScreenRect bounds = Bounds(ownTop);
            if (!cover || WindowAbove(ownTop) != cover->coverID) {
                return false;
            }
            const ScreenRect& rect = cover->rect;
            // The pupil's top-level below its title bar, at least the whole
            // browser.
            return rect.x == bounds.x && rect.width == bounds.width &&
                   rect.y + rect.height == bounds.y + bounds.height && rect.y <= browserRect.y &&
                   (bOverrideRedirect || rect.y == bounds.y + FrameTop(static_cast<std::uint32_t>(own))) &&
                   Pixel(x + 1, y + 1) == kCoverColour && Pixel(x + 298, y + 198) == kCoverColour;
        }));
        XDestroyWindow(pDisplay, own);
        XSync(pDisplay, False);
        m_pFeature->stop();
    }
}

}  // namespace

}  // namespace orlune

int main(int argc, char** argv) {
    return orlune::test::RunManagedDisplayTests(argc, argv, {"1024x768x24"}, orlune::g_pDisplay, orlune::g_pManager,
                                                orlune::g_strSkip);
}
