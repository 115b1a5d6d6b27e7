#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "DemoArrowCursor.h"
#include "DemoManager.h"
#include "DemoUiTestSupport.h"
#include "DemoXSession.h"
#include "FakeDisplayLayout.h"
#include "OrluneQtTestLoop.h"
#include "QSMDemo.h"
#include "QSMDemoView.h"
#include "QSMDemoWindow.h"
#include "QtDisplayLayout.h"
#include "TestProcess.h"

// Xlib last: its macros clash with Qt names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "X11Connection.h"

using orlune::DemoArrowCursor;
using orlune::DemoManager;
using orlune::QSMDemo;
using orlune::QSMDemoView;
using orlune::QSMDemoWindow;
using orlune::QSMFeature;
using orlune::test::CFakeDisplayLayout;
using orlune::test::DemoData;
using orlune::test::DemoXSession;
using orlune::test::MakeQuadrantFrame;
using orlune::test::MakeSolidFrame;
using orlune::test::QuadrantColours;
using orlune::test::SameColour;
using orlune::test::ScreenPixels;

namespace {

class DemoX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (DemoXSession::Name().empty()) {
            GTEST_SKIP() << "skipped: " << DemoXSession::Error();
        }
    }
};

// A shown window whose view is width x height.
std::unique_ptr<QSMDemoWindow> ShowView(int width, int height) {
    auto pWindow = std::make_unique<QSMDemoWindow>(QRect(0, 0, width, height), false);
    pWindow->setDemoView(std::make_unique<QSMDemoView>(QRect(0, 0, width, height)));
    return pWindow;
}

// Black where the bars are, each quadrant colour in its quarter of the drawn
// rectangle; a pixel beside an edge may be blended.
void ExpectQuadrantsIn(const QImage& drawn, const QRect& rcFrame) {
    const QRect all = drawn.rect();
    int nWrong = 0;
    for (int y = 0; y < all.height(); ++y) {
        for (int x = 0; x < all.width(); ++x) {
            const QRgb pixel = drawn.pixel(x, y);
            const bool bNearEdge = std::abs(x - rcFrame.left()) <= 1 || std::abs(x - rcFrame.right()) <= 1 ||
                                   std::abs(y - rcFrame.top()) <= 1 || std::abs(y - rcFrame.bottom()) <= 1 ||
                                   std::abs(x - rcFrame.center().x()) <= 1 || std::abs(y - rcFrame.center().y()) <= 1;
            if (bNearEdge) {
                continue;
            }
            QColor expected = Qt::black;
            if (rcFrame.contains(x, y)) {
                const int index = (y > rcFrame.center().y() ? 2 : 0) + (x > rcFrame.center().x() ? 1 : 0);
                expected = QuadrantColours()[static_cast<std::size_t>(index)];
            }
            if (!SameColour(pixel, expected) && ++nWrong <= 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << pixel << ", expected "
                              << expected.rgb();
            }
        }
    }
    EXPECT_EQ(nWrong, 0);
}

TEST_F(DemoX11Test, AFrameIsDrawnFittedBetweenBlackBars) {
    struct Case {
        QSize view;
        QSize frame;
        QRect drawn;
    };
    const std::vector<Case> cases{
        // 1000 x 562.5 at y 218.75.
        {QSize(1000, 1000), QSize(1920, 1080), QRect(QPoint(0, 219), QPoint(999, 780))},
        // Bars left and right; the frame is enlarged.
        {QSize(600, 200), QSize(200, 100), QRect(QPoint(100, 0), QPoint(499, 199))},
        {QSize(400, 400), QSize(400, 200), QRect(QPoint(0, 100), QPoint(399, 299))},
    };
    for (const Case& fit : cases) {
        SCOPED_TRACE(std::to_string(fit.view.width()) + "x" + std::to_string(fit.view.height()));
        auto pWindow = ShowView(fit.view.width(), fit.view.height());
        QSMDemoView* pView = pWindow->demoView();
        pView->setShowMouseCursor(false);
        pView->updateImage(MakeQuadrantFrame(static_cast<std::uint16_t>(fit.frame.width()),
                                             static_cast<std::uint16_t>(fit.frame.height())));
        ExpectQuadrantsIn(pView->grab().toImage(), fit.drawn);
    }
}

TEST_F(DemoX11Test, TheCursorTipSitsOnTheFramesCornerAtZero) {
    auto pWindow = ShowView(400, 400);
    QSMDemoView* pView = pWindow->demoView();
    pView->updateImage(MakeSolidFrame(400, 200, QuadrantColours()[0]));
    pView->setMouseCursorPosition(0, 0);
    const QImage drawn = pView->grab().toImage();
    const QImage& arrow = DemoArrowCursor();
    ASSERT_EQ(qAlpha(arrow.pixel(0, 0)), 255);
    // The frame starts at (0, 100); the arrow is drawn there at its own size.
    for (int y = 0; y < arrow.height(); ++y) {
        for (int x = 0; x < arrow.width(); ++x) {
            const QRgb arrowPixel = arrow.pixel(x, y);
            const QColor expected = qAlpha(arrowPixel) == 255 ? QColor(arrowPixel)
                                    : qAlpha(arrowPixel) == 0 ? QuadrantColours()[0]
                                                              : QColor();
            if (expected.isValid()) {
                EXPECT_TRUE(SameColour(drawn.pixel(x, 100 + y), expected)) << x << ", " << y;
            }
        }
    }
}

TEST_F(DemoX11Test, ACursorOutsideTheFrameIsClippedToIt) {
    auto pWindow = ShowView(400, 400);
    QSMDemoView* pView = pWindow->demoView();
    pView->updateImage(MakeSolidFrame(400, 200, QuadrantColours()[0]));
    const QRect bars[] = {QRect(0, 0, 400, 100), QRect(0, 300, 400, 100)};

    pView->setMouseCursorPosition(-50, -50);
    QImage drawn = pView->grab().toImage();
    for (const QRect& bar : bars) {
        for (int y = bar.top(); y <= bar.bottom(); ++y) {
            for (int x = 0; x < 400; ++x) {
                ASSERT_EQ(drawn.pixel(x, y) & 0xFFFFFFu, 0u) << x << ", " << y;
            }
        }
    }
    // Wholly outside: the frame shows nothing of it.
    EXPECT_TRUE(SameColour(drawn.pixel(0, 100), QuadrantColours()[0]));

    // Partly outside: only the part over the frame is drawn.
    pView->setMouseCursorPosition(-5, -5);
    drawn = pView->grab().toImage();
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 400; ++x) {
            ASSERT_EQ(drawn.pixel(x, y) & 0xFFFFFFu, 0u) << x << ", " << y;
        }
    }
    int nArrowPixels = 0;
    for (int y = 100; y < 120; ++y) {
        for (int x = 0; x < 10; ++x) {
            nArrowPixels += SameColour(drawn.pixel(x, y), QuadrantColours()[0]) ? 0 : 1;
        }
    }
    EXPECT_GT(nArrowPixels, 0);
}

TEST_F(DemoX11Test, TheRealLayoutIsTheServersScreen) {
    orlune::CQtDisplayLayout layout;
    EXPECT_EQ(layout.Displays(), (std::vector<QRect>{QRect(0, 0, 3840, 1080)}));
}

const QRect kFirst(0, 0, 1280, 1080);
const QRect kSecond(1280, 0, 1280, 1080);
const QRect kLater(2560, 0, 1280, 1080);

class DemoCoverX11Test : public DemoX11Test {
protected:
    void SetUp() override {
        DemoX11Test::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The third display mirrors the first.
        m_pLayout = std::make_shared<CFakeDisplayLayout>(std::vector<QRect>{kFirst, kSecond, kFirst});
        m_pDemo = QSMFeature::Create<QSMDemo>(m_pLayout);
        m_pManager = std::make_unique<DemoManager>(m_pDemo);
    }
    void TearDown() override {
        if (m_pManager) {
            m_pManager->stopDemo();
        }
        m_pDemo.reset();
    }

    std::shared_ptr<CFakeDisplayLayout> m_pLayout;
    std::shared_ptr<QSMDemo> m_pDemo;
    std::unique_ptr<DemoManager> m_pManager;
};

TEST_F(DemoCoverX11Test, CoversBlackOutTheOtherDisplaysWhileRunning) {
    ASSERT_FALSE(ScreenPixels::AllBlack(kSecond)) << "the bare root must not look like a cover";
    m_pManager->startDemo(DemoData(0));
    ASSERT_EQ(m_pDemo->blankWindows().size(), 1u);
    EXPECT_TRUE(RunMainLoopUntil([] { return ScreenPixels::AllBlack(kSecond); }));
    EXPECT_FALSE(ScreenPixels::AllBlack(kLater));

    // A display that comes during the demo is covered once changes settle.
    m_pLayout->Change({kFirst, kSecond, kFirst, kLater});
    EXPECT_TRUE(RunMainLoopUntil([] { return ScreenPixels::AllBlack(kLater); }));
    EXPECT_EQ(m_pDemo->blankWindows().size(), 2u);
    EXPECT_TRUE(ScreenPixels::AllBlack(kSecond));

    m_pManager->stopDemo();
    EXPECT_TRUE(RunMainLoopUntil([] { return !ScreenPixels::AllBlack(kSecond) && !ScreenPixels::AllBlack(kLater); }));
}

TEST_F(DemoCoverX11Test, TheFullScreenFrameIsOnTheFirstDisplay) {
    m_pManager->startDemo(DemoData(0));
    ASSERT_TRUE(m_pManager->updateFrame(MakeSolidFrame(640, 540, QuadrantColours()[1])));
    const QColor colour = QuadrantColours()[1];
    const unsigned long expected = (static_cast<unsigned long>(colour.red()) << 16) |
                                   (static_cast<unsigned long>(colour.green()) << 8) | colour.blue();
    EXPECT_TRUE(RunMainLoopUntil([&] { return ScreenPixels::PixelAt(640, 540) == expected; }));
    EXPECT_TRUE(ScreenPixels::AllBlack(kSecond));
}

TEST_F(DemoCoverX11Test, MinimisingAndRestoringShowsTheFrameAgain) {
    m_pManager->startDemo(DemoData(1));
    ASSERT_TRUE(m_pManager->updateFrame(MakeSolidFrame(800, 600, QuadrantColours()[3])));
    QSMDemoWindow* pMain = m_pDemo->mainDemoWindow();
    ASSERT_NE(pMain, nullptr);
    const QRect frame = pMain->frame();
    const QColor colour = QuadrantColours()[3];
    const unsigned long expected = (static_cast<unsigned long>(colour.red()) << 16) |
                                   (static_cast<unsigned long>(colour.green()) << 8) | colour.blue();
    const QPoint centre = frame.center();
    ASSERT_TRUE(RunMainLoopUntil([&] { return ScreenPixels::PixelAt(centre.x(), centre.y()) == expected; }));

    pMain->miniaturize();
    EXPECT_FALSE(pMain->hasContentView());
    // Without a window manager the window stays mapped and shows black.
    EXPECT_TRUE(RunMainLoopUntil([&] { return ScreenPixels::PixelAt(centre.x(), centre.y()) != expected; }));

    pMain->deminiaturize();
    EXPECT_TRUE(RunMainLoopUntil([&] { return ScreenPixels::PixelAt(centre.x(), centre.y()) == expected; }));
    EXPECT_EQ(pMain->frame(), frame);
}

// The desktop number and whether the sticky state is set, read back from the
// window's native properties.
std::pair<unsigned long, bool> WorkspaceHints(const QWidget& window) {
    Platform::X11Connection connection(DemoXSession::Name());
    std::pair<unsigned long, bool> hints{0, false};
    if (!connection.IsOpen()) {
        return hints;
    }
    ::Display* pDisplay = connection.Get();
    const auto nativeWindow = static_cast<::Window>(window.winId());
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* pData = nullptr;
    if (XGetWindowProperty(pDisplay, nativeWindow, XInternAtom(pDisplay, "_NET_WM_DESKTOP", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &pData) == Success &&
        pData != nullptr) {
        if (count == 1) {
            // Xlib hands 32-bit items over as longs.
            hints.first = *reinterpret_cast<const unsigned long*>(pData) & 0xFFFFFFFFul;
        }
        XFree(pData);
    }
    pData = nullptr;
    const Atom sticky = XInternAtom(pDisplay, "_NET_WM_STATE_STICKY", False);
    if (XGetWindowProperty(pDisplay, nativeWindow, XInternAtom(pDisplay, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                           &type, &format, &count, &after, &pData) == Success &&
        pData != nullptr) {
        const auto* pAtoms = reinterpret_cast<const Atom*>(pData);
        for (unsigned long i = 0; i < count; ++i) {
            hints.second = hints.second || pAtoms[i] == sticky;
        }
        XFree(pData);
    }
    return hints;
}

TEST_F(DemoCoverX11Test, TheWindowIsOnEveryWorkspaceInEveryStyle) {
    m_pManager->startDemo(DemoData(1));
    QSMDemoWindow* pMain = m_pDemo->mainDemoWindow();
    ASSERT_NE(pMain, nullptr);
    EXPECT_EQ(WorkspaceHints(*pMain), std::make_pair(0xFFFFFFFFul, true));
    // Changing the style gives the window a new native window.
    m_pManager->changeDemoData(DemoData(0));
    m_pManager->changeDemoData(DemoData(1));
    EXPECT_EQ(WorkspaceHints(*pMain), std::make_pair(0xFFFFFFFFul, true));
}

// The demo windows under a window manager: openbox on the test's server for
// the length of one test.
class DemoManagedX11Test : public DemoCoverX11Test {
protected:
    void SetUp() override {
        DemoCoverX11Test::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (!orlune::test::TestWindowManager::IsInstalled()) {
            GTEST_SKIP() << "openbox is not installed";
        }
        ASSERT_TRUE(m_windowManager.Start(DemoXSession::Name())) << "openbox did not start";
    }

    // The 32-bit items of a property of a window (empty when it has none).
    static std::vector<unsigned long> Property(const QWidget& window, const char* pszName, Atom type) {
        Platform::X11Connection connection(DemoXSession::Name());
        if (!connection.IsOpen()) {
            return {};
        }
        return orlune::test::WindowProperty32(connection.Get(), static_cast<::Window>(window.winId()), pszName, type);
    }
    static bool HasState(const QWidget& window, const char* pszState) {
        Platform::X11Connection connection(DemoXSession::Name());
        const Atom state = XInternAtom(connection.Get(), pszState, False);
        const auto states = Property(window, "_NET_WM_STATE", XA_ATOM);
        return std::find(states.begin(), states.end(), state) != states.end();
    }
    // Managed once the window manager has given it a frame.
    static bool IsManaged(const QWidget& window) {
        return !Property(window, "_NET_FRAME_EXTENTS", XA_CARDINAL).empty();
    }
    // The close the window manager's menu or title button gives: a request
    // to the manager, which then asks the window to close.
    static void CloseThroughTheWindowManager(const QWidget& window) {
        Platform::X11Connection connection(DemoXSession::Name());
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = static_cast<::Window>(window.winId());
        event.xclient.message_type = XInternAtom(connection.Get(), "_NET_CLOSE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = 2;  // from a pager: the user's own action
        XSendEvent(connection.Get(), connection.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XFlush(connection.Get());
    }

    orlune::test::TestWindowManager m_windowManager;
};

// Counts the close requests a window receives.
class CCloseCounter : public QObject {
public:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
        if (pEvent->type() == QEvent::Close) {
            ++nCloses;
        }
        return QObject::eventFilter(pWatched, pEvent);
    }
    int nCloses = 0;
};

TEST_F(DemoManagedX11Test, TheStudentCannotCloseTheWindowedDemo) {
    m_pManager->setWindowTitle(QStringLiteral("Screen shown by your teacher"));
    m_pManager->startDemo(DemoData(1));
    QSMDemoWindow* pMain = m_pDemo->mainDemoWindow();
    ASSERT_NE(pMain, nullptr);
    ASSERT_TRUE(RunMainLoopUntil([&] { return IsManaged(*pMain); }));
    EXPECT_EQ(pMain->windowTitle(), QStringLiteral("Screen shown by your teacher"));
    // The hints ask a manager that honours them for no close function (bit 2).
    const auto motif = Property(*pMain, "_MOTIF_WM_HINTS", AnyPropertyType);
    ASSERT_GE(motif.size(), 2u);
    EXPECT_EQ(motif[0] & 1ul, 1ul) << "the functions are not given";
    EXPECT_EQ(motif[1] & 0x20ul, 0ul) << "the close function is offered";

    CCloseCounter counter;
    pMain->installEventFilter(&counter);
    CloseThroughTheWindowManager(*pMain);
    ASSERT_TRUE(RunMainLoopUntil([&] { return counter.nCloses > 0; })) << "openbox never asked for the close";
    pMain->removeEventFilter(&counter);
    EXPECT_TRUE(pMain->isVisible());
    EXPECT_EQ(m_pDemo->mainDemoWindow(), pMain);
    EXPECT_EQ(m_pDemo->getState(), 2);
}

TEST_F(DemoManagedX11Test, AnOrdinaryRegularWindowOpensWhereItIsPlaced) {
    m_pManager->setRegularWindowPlacement(false, QPoint(40, 120));
    m_pManager->startDemo(DemoData(1));
    QSMDemoWindow* pMain = m_pDemo->mainDemoWindow();
    ASSERT_NE(pMain, nullptr);
    ASSERT_TRUE(RunMainLoopUntil([&] { return IsManaged(*pMain); }));
    // Where it was put (the manager's frame may shift it by its border),
    // not centred on the display.
    EXPECT_TRUE(RunMainLoopUntil([&] {
        return (pMain->geometry().topLeft() - QPoint(40, 120)).manhattanLength() < 40;
    })) << pMain->geometry().x()
        << "," << pMain->geometry().y();
    EXPECT_FALSE(HasState(*pMain, "_NET_WM_STATE_ABOVE"));
    m_pManager->stopDemo();

    // The default keeps it above everything, centred.
    m_pManager->setRegularWindowPlacement(true, std::nullopt);
    m_pManager->startDemo(DemoData(1));
    pMain = m_pDemo->mainDemoWindow();
    ASSERT_NE(pMain, nullptr);
    ASSERT_TRUE(RunMainLoopUntil([&] { return IsManaged(*pMain) && HasState(*pMain, "_NET_WM_STATE_ABOVE"); }));
}

}  // namespace
