// Qt before Xlib: Xlib defines macros (Bool, Status) that Qt headers refuse.
#include <QApplication>

#include "OrluneQtTestLoop.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <string>
#include <vector>

#include "QSMBlankScreen.h"
#include "QSMInformationView.h"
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

// A pupil's program moves a shield of the attention screen aside from an X
// connection of its own: the shield goes back over its whole screen, on top.
class AttentionKeptX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_strSkip.empty()) {
            GTEST_SKIP() << "skipped: " << g_strSkip;
        }
        ASSERT_TRUE(m_connection.IsOpen() && m_pupil.IsOpen());
        ASSERT_EQ(ScreenCount(m_connection.Get()), 2);
        m_pFeature->backgroundColor = QColor(255, 0, 0);
        m_pFeature->useBackgroundImage = false;
        m_pFeature->message = "";
    }
    void TearDown() override {
        m_pFeature->stop();
        for (const ::Window window : m_vecPupilWindows) {
            XDestroyWindow(m_pupil.Get(), window);
        }
        XSync(m_pupil.Get(), False);
    }

    ::Window Root(int screen) { return RootWindow(m_connection.Get(), screen); }
    int Width(int screen) { return DisplayWidth(m_connection.Get(), screen); }
    int Height(int screen) { return DisplayHeight(m_connection.Get(), screen); }

    std::uint32_t Pixel(int screen, int x, int y) { return test::ScreenPixel(m_connection.Get(), Root(screen), x, y); }

    // The whole screen red: its corners and the middle of the pupil's window.
    bool Shielded(int screen) {
        const int w = Width(screen);
        const int h = Height(screen);
        return Pixel(screen, 2, 2) == kRed && Pixel(screen, w - 3, 2) == kRed && Pixel(screen, 2, h - 3) == kRed &&
               Pixel(screen, w - 3, h - 3) == kRed && Pixel(screen, 250, 200) == kRed;
    }

    // The shield of a screen on the server: viewable, over the whole screen.
    bool OnItsScreen(std::uint32_t shield, int screen) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(m_connection.Get(), shield, &attributes) != 0 &&
               attributes.map_state == IsViewable && attributes.root == Root(screen) && attributes.x == 0 &&
               attributes.y == 0 && attributes.width == Width(screen) && attributes.height == Height(screen);
    }

    // A window of the pupil's under the shield of each screen, managed by
    // openbox, and one of its own over each shield's area when lowered.
    void MakePupilWindows() {
        for (int screen = 0; screen < 2; ++screen) {
            const ::Window window = XCreateSimpleWindow(m_pupil.Get(), RootWindow(m_pupil.Get(), screen), 100, 100, 300,
                                                        200, 0, 0, 0x00FF00);
            XMapWindow(m_pupil.Get(), window);
            m_vecPupilWindows.push_back(window);
        }
        XSync(m_pupil.Get(), False);
    }

    Platform::X11Connection m_connection{""};
    Platform::X11Connection m_pupil{""};
    std::vector<::Window> m_vecPupilWindows;
    std::shared_ptr<QSMBlankScreen> m_pFeature = QSMBlankScreen::sharedInstance();
};

TEST_F(AttentionKeptX11Test, AShieldMovedResizedLoweredOrCoveredComesBackOverItsScreen) {
    MakePupilWindows();
    enum class Move { kMove, kResize, kLower, kCover };
    struct Case {
        const char* name;
        Move move;
    };
    const std::vector<Case> cases = {
        {"moved off the screen", Move::kMove},
        {"made small", Move::kResize},
        {"lowered below the pupil's window", Move::kLower},
        {"an override-redirect window raised above it", Move::kCover},
    };
    ::Display* pPupil = m_pupil.Get();
    for (const Case& entry : cases) {
        for (int screen = 0; screen < 2; ++screen) {
            SCOPED_TRACE(std::string(entry.name) + ", screen " + std::to_string(screen));
            // Shields of their own for each case.
            m_pFeature->start();
            ASSERT_EQ(m_pFeature->getState(), 2);
            ASSERT_EQ(m_pFeature->ShieldsForTesting().size(), 2U);
            ASSERT_TRUE(RunMainLoopUntil([&] { return Shielded(0) && Shielded(1); }));
            const auto shield =
                static_cast<std::uint32_t>(m_pFeature->ShieldsForTesting()[static_cast<std::size_t>(screen)]->winId());
            ASSERT_TRUE(OnItsScreen(shield, screen));
            ::Window cover = 0;
            switch (entry.move) {
                case Move::kMove:
                    XMoveWindow(pPupil, shield, 600, 400);
                    break;
                case Move::kResize:
                    XResizeWindow(pPupil, shield, 120, 90);
                    break;
                case Move::kLower:
                    XLowerWindow(pPupil, shield);
                    break;
                case Move::kCover: {
                    XSetWindowAttributes attributes{};
                    attributes.override_redirect = True;
                    attributes.background_pixel = 0x0000FF;
                    cover = XCreateWindow(pPupil, RootWindow(pPupil, screen), 150, 150, 300, 200, 0, CopyFromParent,
                                          InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
                    XMapRaised(pPupil, cover);
                    m_vecPupilWindows.push_back(cover);
                    break;
                }
            }
            XSync(pPupil, False);
            EXPECT_TRUE(RunMainLoopUntil([&] { return OnItsScreen(shield, screen) && Shielded(screen); }));
            m_pFeature->stop();
            if (cover != 0) {
                XDestroyWindow(pPupil, cover);
                m_vecPupilWindows.pop_back();
            }
        }
    }
}

}  // namespace

}  // namespace orlune

int main(int argc, char** argv) {
    return orlune::test::RunManagedDisplayTests(argc, argv, {"1024x768x24", "800x600x24"}, orlune::g_pDisplay,
                                                orlune::g_pManager, orlune::g_strSkip);
}
