// The student's own windows under a window manager: the dismissal notice
// while the student works in another program, and where the preferences
// window opens. A private Xvfb with openbox.

// Qt before Xlib: Xlib defines macros (Bool, Status) that Qt headers refuse.
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QTemporaryDir>

#include "OrluneQtTestLoop.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/AppFixture.h"
#include "IStudentManager.h"
#include "hub/StudentClassroomManager.h"
#include "windows/StudentDismissNotice.h"
#include "windows/StudentMainWindowController.h"
#include "windows/StudentPreferencesWindowController.h"
#include "app/StudentPreferences.h"
#include "TestProcess.h"
#include "X11Connection.h"
#include "XvfbQtPlatform.h"
#include "ManagedDisplayTestMain.h"

namespace orlune {

namespace {

std::unique_ptr<test::XvfbQtPlatform> g_pDisplay;
std::unique_ptr<test::TestWindowManager> g_pManager;
std::string g_strSkip;

class StudentNoticeX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_strSkip.empty()) {
            GTEST_SKIP() << "skipped: " << g_strSkip;
        }
        ASSERT_TRUE(m_x.IsOpen());
    }
    void TearDown() override {
        m_spHub.reset();
        if (m_nOther != 0) {
            XDestroyWindow(m_x.Get(), m_nOther);
            XSync(m_x.Get(), False);
        }
    }

    // 32-bit items of a property (empty when it is not there).
    std::vector<unsigned long> Property(::Window window, const char* pszName, ::Atom type) {
        return orlune::test::WindowProperty32(m_x.Get(), window, pszName, type);
    }
    ::Atom AtomOf(const char* pszName) { return XInternAtom(m_x.Get(), pszName, False); }
    ::Window ActiveWindow() {
        const auto items = Property(m_x.Root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        return items.empty() ? 0 : items[0];
    }
    // The managed window stacked highest.
    ::Window TopWindow() {
        const auto items = Property(m_x.Root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
        return items.empty() ? 0 : items.back();
    }

    // Another program's window, which the student clicks into.
    void WorkInAnotherProgram() {
        m_nOther = XCreateSimpleWindow(m_x.Get(), m_x.Root(), 100, 100, 600, 400, 0, 0, WhitePixel(m_x.Get(), 0));
        XStoreName(m_x.Get(), m_nOther, "another program");
        XMapWindow(m_x.Get(), m_nOther);
        XSync(m_x.Get(), False);
        // Shown, not only managed: openbox frames and places a window before
        // it maps it, and a click before the map lands on the desktop.
        ASSERT_TRUE(RunMainLoopUntil([&] {
            XWindowAttributes attributes{};
            return XGetWindowAttributes(m_x.Get(), m_nOther, &attributes) != 0 && attributes.map_state == IsViewable;
        }));
        int x = 0;
        int y = 0;
        ::Window child = 0;
        XTranslateCoordinates(m_x.Get(), m_nOther, m_x.Root(), 300, 200, &x, &y, &child);
        XTestFakeMotionEvent(m_x.Get(), -1, x, y, CurrentTime);
        XTestFakeButtonEvent(m_x.Get(), 1, True, CurrentTime);
        XTestFakeButtonEvent(m_x.Get(), 1, False, CurrentTime);
        XSync(m_x.Get(), False);
        ASSERT_TRUE(RunMainLoopUntil([&] { return ActiveWindow() == m_nOther && TopWindow() == m_nOther; }));
    }

    std::shared_ptr<CStudentClassroomManager> MakeHub() {
        CStudentHubSetup setup;
        setup.createStudentManager = [](auto&, auto&, auto, std::shared_ptr<IOrluneClassroomManager>& spRepository) {
            spRepository.reset();
            return std::shared_ptr<IStudentManager>();
        };
        setup.spPreferences = std::make_shared<CStudentPreferences>(m_folder.filePath("prefs.plist").toStdString());
        return CStudentClassroomManager::Create(std::move(setup));
    }

    // The window manager's frame around a shown window, in root coordinates,
    // as the X server has it; nothing until the window is framed.
    std::optional<QRect> FrameOf(const QWidget& window) {
        const auto nWindow = static_cast<::Window>(window.winId());
        const auto extents = Property(nWindow, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        XWindowAttributes attributes{};
        if (extents.size() != 4 || XGetWindowAttributes(m_x.Get(), nWindow, &attributes) == 0 ||
            attributes.map_state != IsViewable) {
            return std::nullopt;
        }
        int x = 0;
        int y = 0;
        ::Window child = 0;
        XTranslateCoordinates(m_x.Get(), nWindow, m_x.Root(), 0, 0, &x, &y, &child);
        // Extents: left, right, top, bottom.
        const int nLeft = static_cast<int>(extents[0]);
        const int nTop = static_cast<int>(extents[2]);
        return QRect(x - nLeft, y - nTop, attributes.width + nLeft + static_cast<int>(extents[1]),
                     attributes.height + nTop + static_cast<int>(extents[3]));
    }
    // The window's frame is centred on the point, give or take the title
    // bar, which the window manager adds after the window was placed.
    ::testing::AssertionResult CentredOn(const QWidget& window, const QPoint& centre) {
        const auto frame = FrameOf(window);
        if (!frame) {
            return ::testing::AssertionFailure() << "not framed";
        }
        const QPoint off = frame->center() - centre;
        if (std::abs(off.x()) > 4 || std::abs(off.y()) > 30) {
            return ::testing::AssertionFailure()
                   << "frame at " << frame->x() << "," << frame->y() << " " << frame->width() << "x" << frame->height()
                   << ", its centre off " << centre.x() << "," << centre.y() << " by " << off.x() << "," << off.y();
        }
        return ::testing::AssertionSuccess();
    }

    QTemporaryDir m_folder;
    Platform::X11Connection m_x{g_pDisplay ? g_pDisplay->Name() : std::string()};
    ::Window m_nOther = 0;
    std::shared_ptr<CStudentClassroomManager> m_spHub;
};

TEST_F(StudentNoticeX11Test, TheDismissalNoticeComesAboveTheProgramTheStudentWorksIn) {
    WorkInAnotherProgram();
    m_spHub = MakeHub();
    m_spHub->studentDismissedForReason(eDismissTemporary);
    CStudentDismissNotice* pNotice = m_spHub->dismissNotice();
    ASSERT_NE(pNotice, nullptr);
    const auto notice = static_cast<::Window>(pNotice->winId());
    EXPECT_TRUE(RunMainLoopUntil([&] { return ActiveWindow() == notice && TopWindow() == notice; }))
        << "active " << ActiveWindow() << ", top " << TopWindow() << ", notice " << notice;
    // Not tied to this program's windows, titled, and without a maximise.
    EXPECT_TRUE(Property(notice, "WM_TRANSIENT_FOR", XA_WINDOW).empty());
    EXPECT_EQ(pNotice->windowTitle(), QStringLiteral("Sent out of the classroom"));
    const auto actions = Property(notice, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM);
    EXPECT_FALSE(actions.empty());
    EXPECT_EQ(std::count(actions.begin(), actions.end(), AtomOf("_NET_WM_ACTION_MAXIMIZE_HORZ")), 0);
    EXPECT_EQ(std::count(actions.begin(), actions.end(), AtomOf("_NET_WM_ACTION_MAXIMIZE_VERT")), 0);
    EXPECT_EQ(pNotice->findChild<QLabel*>()->text(),
              QStringLiteral("Your teacher has sent you out of the classroom for a while."));
}

TEST_F(StudentNoticeX11Test, TheDismissalNoticeIsWideEnoughForItsTitle) {
    m_spHub = MakeHub();
    m_spHub->studentDismissedForReason(eDismissTemporary);
    CStudentDismissNotice* pNotice = m_spHub->dismissNotice();
    ASSERT_NE(pNotice, nullptr);
    ASSERT_TRUE(RunMainLoopUntil([&] { return pNotice->isVisible(); }));
    // The manager draws the title, often in bold, beside the window's icon
    // and its buttons, each about a line high.
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    EXPECT_GE(pNotice->width(), metrics.horizontalAdvance(pNotice->windowTitle()) + 4 * metrics.height())
        << "the title \"" << pNotice->windowTitle().toStdString() << "\" is cut";
}

TEST_F(StudentNoticeX11Test, ThePreferencesOpenCentredOverTheMainWindowOrOnTheScreen) {
    const QPoint screenCentre(640, 400);
    {
        SCOPED_TRACE("no main window");
        // Another program in the middle of the screen, where the window
        // manager would not put a new window of its own accord.
        WorkInAnotherProgram();
        CAppFixture fixture;
        CStudentAppDelegate& delegate = fixture.Launch();
        ASSERT_EQ(delegate.mainWindow(), nullptr);
        delegate.showPreferences();
        ASSERT_NE(delegate.preferencesWindow(), nullptr);
        EXPECT_TRUE(RunMainLoopUntil([&] { return CentredOn(*delegate.preferencesWindow(), screenCentre); }))
            << CentredOn(*delegate.preferencesWindow(), screenCentre).message();
    }
    {
        SCOPED_TRACE("over the main window");
        CAppFixture fixture;
        fixture.WriteMachineFile(1, true);
        CStudentAppDelegate& delegate = fixture.Launch();
        QWidget* pMain = delegate.mainWindow();
        ASSERT_NE(pMain, nullptr);
        // Framed, and Qt knows the frame: a move places the frame.
        ASSERT_TRUE(RunMainLoopUntil([&] { return FrameOf(*pMain) == pMain->frameGeometry(); }));
        // Away from the middle of the screen, where the student put it.
        pMain->move(20, 30);
        ASSERT_TRUE(RunMainLoopUntil([&] {
            const auto frame = FrameOf(*pMain);
            return frame && frame->topLeft() == QPoint(20, 30) && pMain->frameGeometry().topLeft() == QPoint(20, 30);
        }));
        const QPoint mainCentre = FrameOf(*pMain)->center();
        ASSERT_GT((mainCentre - screenCentre).manhattanLength(), 100);
        delegate.showPreferences();
        ASSERT_NE(delegate.preferencesWindow(), nullptr);
        EXPECT_TRUE(RunMainLoopUntil([&] { return CentredOn(*delegate.preferencesWindow(), mainCentre); }))
            << CentredOn(*delegate.preferencesWindow(), mainCentre).message();
    }
}

}  // namespace

}  // namespace orlune

int main(int argc, char** argv) {
    return orlune::test::RunManagedDisplayTests(argc, argv, {"1280x800x24"}, orlune::g_pDisplay, orlune::g_pManager,
                                                orlune::g_strSkip);
}
