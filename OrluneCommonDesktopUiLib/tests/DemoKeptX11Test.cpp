#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DemoManager.h"
#include "DemoUiTestSupport.h"
#include "DemoLayoutX11Test.h"
#include "DemoXSession.h"
#include "OrluneQtTestLoop.h"
#include "QSMDemo.h"
#include "QSMDemoWindow.h"
#include "TestProcess.h"

// Xlib last: its macros clash with Qt names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "X11Connection.h"

using orlune::DemoManager;
using orlune::QSMDemo;
using orlune::test::DemoData;
using orlune::test::DemoLayoutX11Test;
using orlune::test::DemoXSession;
using orlune::test::MakeSolidFrame;
using orlune::test::QuadrantColours;
using orlune::test::ScreenPixels;

namespace {

const QRect kFirst(0, 0, 1280, 1080);
const QRect kSecond(1280, 0, 1280, 1080);

// A pupil's program moves the full-screen demo or the cover of the second
// display aside from an X connection of its own, under openbox: each window
// goes back over its display and above the pupil's windows.
class DemoKeptX11Test : public DemoLayoutX11Test {
protected:
    DemoKeptX11Test() : DemoLayoutX11Test({kFirst, kSecond}) {}

    void SetUp() override {
        DemoLayoutX11Test::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        StartWindowManager(m_windowManager);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(m_pupil.IsOpen());
    }
    void TearDown() override {
        DemoLayoutX11Test::TearDown();
        for (const ::Window window : m_vecPupilWindows) {
            XDestroyWindow(m_pupil.Get(), window);
        }
        XSync(m_pupil.Get(), False);
    }

    // The window on the server: viewable over the rectangle.
    bool Over(::Window window, const QRect& rect) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(m_pupil.Get(), window, &attributes) != 0 && attributes.map_state == IsViewable &&
               QRect(attributes.x, attributes.y, attributes.width, attributes.height) == rect;
    }

    // The first display shows the teacher's colour where the pupil's windows
    // lie and in its middle; the second is black.
    bool Shown() {
        return ScreenPixels::PixelAt(640, 540) == m_nColour && ScreenPixels::PixelAt(300, 250) == m_nColour &&
               ScreenPixels::PixelAt(1100, 900) == m_nColour && ScreenPixels::AllBlack(kSecond);
    }

    ::Window MakePupilWindow(const QRect& rect, bool bOverrideRedirect) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = bOverrideRedirect ? True : False;
        attributes.background_pixel = 0x00FF00;
        const ::Window window =
            XCreateWindow(m_pupil.Get(), m_pupil.Root(), rect.x(), rect.y(), static_cast<unsigned>(rect.width()),
                          static_cast<unsigned>(rect.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWBackPixel, &attributes);
        // Where the pupil asks: openbox places it there.
        XSizeHints hints{};
        hints.flags = USPosition | USSize;
        hints.x = rect.x();
        hints.y = rect.y();
        hints.width = rect.width();
        hints.height = rect.height();
        XSetWMNormalHints(m_pupil.Get(), window, &hints);
        XMapRaised(m_pupil.Get(), window);
        XSync(m_pupil.Get(), False);
        m_vecPupilWindows.push_back(window);
        return window;
    }

    orlune::test::TestWindowManager m_windowManager;
    Platform::X11Connection m_pupil{DemoXSession::Name()};
    std::vector<::Window> m_vecPupilWindows;
    unsigned long m_nColour = 0;
};

TEST_F(DemoKeptX11Test, TheFullScreenAndTheCoverComeBackWhenMovedResizedLoweredOrCovered) {
    const QColor colour = QuadrantColours()[1];
    m_nColour = ScreenPixels::Of(colour);
    // The pupil's own windows on both displays, managed by openbox.
    MakePupilWindow(QRect(100, 100, 400, 300), false);
    MakePupilWindow(QRect(1500, 100, 400, 300), false);

    enum class Move { kMove, kResize, kLower, kCover };
    struct Case {
        const char* name;
        Move move;
    };
    const std::vector<Case> cases = {
        {"moved", Move::kMove},
        {"resized", Move::kResize},
        {"lowered below the pupil's windows", Move::kLower},
        {"an override-redirect window raised above it", Move::kCover},
    };
    ::Display* pPupil = m_pupil.Get();
    for (const Case& entry : cases) {
        for (const bool bCover : {false, true}) {
            SCOPED_TRACE(std::string(entry.name) + (bCover ? ", the cover" : ", the full screen"));
            // A demo of its own for each case.
            m_pManager->startDemo(DemoData(0));
            ASSERT_TRUE(m_pManager->updateFrame(MakeSolidFrame(640, 540, colour)));
            ASSERT_EQ(m_pDemo->blankWindows().size(), 1U);
            ASSERT_NE(m_pDemo->mainDemoWindow(), nullptr);
            ASSERT_TRUE(RunMainLoopUntil([&] { return Shown(); }));
            const auto window = static_cast<::Window>(bCover ? m_pDemo->blankWindows().front()->winId()
                                                             : m_pDemo->mainDemoWindow()->winId());
            const QRect& display = bCover ? kSecond : kFirst;
            ASSERT_TRUE(Over(window, display));
            switch (entry.move) {
                case Move::kMove:
                    XMoveWindow(pPupil, window, display.x() + 700, 600);
                    break;
                case Move::kResize:
                    XResizeWindow(pPupil, window, 200, 150);
                    break;
                case Move::kLower:
                    XLowerWindow(pPupil, window);
                    break;
                case Move::kCover:
                    MakePupilWindow(QRect(display.x() + 150, 150, 1000, 800), true);
                    break;
            }
            XSync(pPupil, False);
            EXPECT_TRUE(RunMainLoopUntil([&] { return Over(window, display) && Shown(); }));
            m_pManager->stopDemo();
            if (entry.move == Move::kCover) {
                XDestroyWindow(pPupil, m_vecPupilWindows.back());
                m_vecPupilWindows.pop_back();
            }
        }
    }
}

}  // namespace
