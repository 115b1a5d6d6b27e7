#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <string>
#include <memory>
#include <optional>
#include <vector>

#include "DemoArrowCursor.h"
#include "DemoManager.h"
#include "DemoUiTestSupport.h"
#include "DemoLayoutX11Test.h"
#include "DemoXSession.h"
#include "OrluneQtTestLoop.h"
#include "QSMDemo.h"
#include "QSMDemoView.h"
#include "QSMDemoWindow.h"
#include "QtDisplayLayout.h"
#include "TestProcess.h"

// Xlib last: its macros clash with Qt names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "X11Connection.h"

using orlune::DemoArrowCursor;
using orlune::DemoManager;
using orlune::QSMDemo;
using orlune::QSMDemoView;
using orlune::QSMDemoWindow;
using orlune::test::DemoData;
using orlune::test::DemoLayoutX11Test;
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
// A teacher's screen of any real size on a student's screen of any real
// size: the teacher's pattern whole, scaled to fit with its aspect kept and
// centred between black bars, whether the teacher's screen is far larger
// (4K and 8K on a small laptop) or smaller than the student's. With
// ORLUNE_SCREENSHOT_DIR set, each picture is kept there as a PNG.
TEST_F(DemoX11Test, EveryTeachersScreenIsShownWholeOnEveryStudentsScreen) {
    struct Case {
        QSize teacher;
        QSize student;
    };
    const std::vector<Case> cases{
        {QSize(3840, 2160), QSize(1366, 768)}, {QSize(3840, 2160), QSize(640, 480)},
        {QSize(7680, 4320), QSize(1366, 768)}, {QSize(1600, 1000), QSize(640, 480)},
        {QSize(1280, 720), QSize(1920, 1080)},
    };
    const QByteArray folder = qgetenv("ORLUNE_SCREENSHOT_DIR");
    for (const Case& c : cases) {
        const std::string name = "teacher-" + std::to_string(c.teacher.width()) + "x" +
                                 std::to_string(c.teacher.height()) + "-on-student-" +
                                 std::to_string(c.student.width()) + "x" + std::to_string(c.student.height());
        SCOPED_TRACE(name);
        // Fitted by hand: the smaller of the two ratios, the rest in bars.
        const double scale = std::min(static_cast<double>(c.student.width()) / c.teacher.width(),
                                      static_cast<double>(c.student.height()) / c.teacher.height());
        const double width = c.teacher.width() * scale;
        const double height = c.teacher.height() * scale;
        const double left = (c.student.width() - width) / 2;
        const double top = (c.student.height() - height) / 2;
        const QRect drawn(
            QPoint(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top))),
            QPoint(static_cast<int>(std::lround(left + width)) - 1, static_cast<int>(std::lround(top + height)) - 1));
        auto pWindow = ShowView(c.student.width(), c.student.height());
        QSMDemoView* pView = pWindow->demoView();
        pView->setShowMouseCursor(false);
        pView->updateImage(MakeQuadrantFrame(static_cast<std::uint16_t>(c.teacher.width()),
                                             static_cast<std::uint16_t>(c.teacher.height())));
        const QImage picture = pView->grab().toImage();
        ASSERT_EQ(picture.size(), c.student);
        ExpectQuadrantsIn(picture, drawn);
        if (!folder.isEmpty()) {
            EXPECT_TRUE(
                picture.save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromStdString(name) + ".png")));
        }
    }
}

const QRect kLater(2560, 0, 1280, 1080);

class DemoCoverX11Test : public DemoLayoutX11Test {
protected:
    // The third display mirrors the first.
    DemoCoverX11Test() : DemoLayoutX11Test({kFirst, kSecond, kFirst}) {}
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

// A pupil's program unmaps the cover and the full-screen frame from a
// connection of its own: both come back at once.
TEST_F(DemoCoverX11Test, WindowsUnmappedByAnotherClientAreShownAgain) {
    m_pManager->startDemo(DemoData(0));
    ASSERT_TRUE(m_pManager->updateFrame(MakeSolidFrame(640, 540, QuadrantColours()[2])));
    const QColor colour = QuadrantColours()[2];
    const unsigned long expected = ScreenPixels::Of(colour);
    ASSERT_TRUE(RunMainLoopUntil([&] { return ScreenPixels::PixelAt(640, 540) == expected; }));
    ASSERT_TRUE(RunMainLoopUntil([] { return ScreenPixels::AllBlack(kSecond); }));
    ASSERT_EQ(m_pDemo->blankWindows().size(), 1u);
    ASSERT_NE(m_pDemo->mainDemoWindow(), nullptr);
    const ::Window cover = static_cast<::Window>(m_pDemo->blankWindows().front()->winId());
    const ::Window frame = static_cast<::Window>(m_pDemo->mainDemoWindow()->winId());
    Platform::X11Connection pupil(DemoXSession::Name());
    ASSERT_TRUE(pupil.IsOpen());
    const auto viewable = [&](::Window window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(pupil.Get(), window, &attributes) != 0 && attributes.map_state == IsViewable;
    };
    for (const ::Window window : {cover, frame}) {
        XUnmapWindow(pupil.Get(), window);
        XSync(pupil.Get(), False);
        EXPECT_TRUE(RunMainLoopUntil([&] {
            return viewable(window) && ScreenPixels::AllBlack(kSecond) && ScreenPixels::PixelAt(640, 540) == expected;
        })) << "window "
            << window;
    }
}

TEST_F(DemoCoverX11Test, TheFullScreenFrameIsOnTheFirstDisplay) {
    m_pManager->startDemo(DemoData(0));
    ASSERT_TRUE(m_pManager->updateFrame(MakeSolidFrame(640, 540, QuadrantColours()[1])));
    const QColor colour = QuadrantColours()[1];
    const unsigned long expected = ScreenPixels::Of(colour);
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
    const unsigned long expected = ScreenPixels::Of(colour);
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
        StartWindowManager(m_windowManager);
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

    // The window manager's frame around the window, in root coordinates,
    // as the X server has it (not as Qt believes it is), and the height of
    // its title bar; nothing until the window is framed.
    struct CFrame {
        QRect frame;
        int nTitleHeight = 0;
    };
    static std::optional<CFrame> FrameOnScreen(const QWidget& window) {
        const auto extents = Property(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        Platform::X11Connection connection(DemoXSession::Name());
        XWindowAttributes attributes{};
        if (extents.size() != 4 || !connection.IsOpen() ||
            XGetWindowAttributes(connection.Get(), static_cast<::Window>(window.winId()), &attributes) == 0 ||
            attributes.map_state != IsViewable) {
            return std::nullopt;
        }
        int x = 0;
        int y = 0;
        ::Window child = 0;
        XTranslateCoordinates(connection.Get(), static_cast<::Window>(window.winId()), connection.Root(), 0, 0, &x, &y,
                              &child);
        // Extents: left, right, top, bottom.
        const int nLeft = static_cast<int>(extents[0]);
        const int nRight = static_cast<int>(extents[1]);
        const int nTop = static_cast<int>(extents[2]);
        const int nBottom = static_cast<int>(extents[3]);
        return CFrame{QRect(x - nLeft, y - nTop, attributes.width + nLeft + nRight, attributes.height + nTop + nBottom),
                      nTop};
    }
    static std::string Describe(const QWidget& window) {
        const auto frame = FrameOnScreen(window);
        if (!frame) {
            return "not framed";
        }
        return "frame " + std::to_string(frame->frame.x()) + "," + std::to_string(frame->frame.y()) + " " +
               std::to_string(frame->frame.width()) + "x" + std::to_string(frame->frame.height()) + ", title bar " +
               std::to_string(frame->nTitleHeight);
    }
    static bool WholeWithin(const QWidget& window, const QRect& area) {
        const auto frame = FrameOnScreen(window);
        return frame && frame->nTitleHeight > 0 && area.contains(frame->frame);
    }
    // A drag as the student's mouse makes it: a press on the point, the
    // pointer moved by the offset while the window manager moves the window
    // along (until its frame's top-left corner reaches frameTo), a release.
    // False when the window never got there.
    static bool Drag(const QWidget& window, const QPoint& from, const QPoint& by, const QPoint& frameTo) {
        Platform::X11Connection connection(DemoXSession::Name());
        ::Display* pDisplay = connection.Get();
        const QPoint to = from + by;
        XTestFakeMotionEvent(pDisplay, -1, from.x(), from.y(), CurrentTime);
        XTestFakeButtonEvent(pDisplay, 1, True, CurrentTime);
        XSync(pDisplay, False);
        // The manager starts the move past a threshold, at a motion it reads
        // after the press; until then the pointer goes to and fro by a pixel.
        bool bForth = false;
        const bool bMoved = RunMainLoopUntil([&] {
            bForth = !bForth;
            XTestFakeMotionEvent(pDisplay, -1, to.x() - (bForth ? 1 : 0), to.y(), CurrentTime);
            XSync(pDisplay, False);
            const auto frame = FrameOnScreen(window);
            return !bForth && frame && frame->frame.topLeft() == frameTo;
        });
        XTestFakeButtonEvent(pDisplay, 1, False, CurrentTime);
        XSync(pDisplay, False);
        return bMoved;
    }
    // The first display as the student sees it, saved when
    // ORLUNE_SCREENSHOT_DIR names a folder.
    static void SaveScreenshot(const char* pszName) {
        const QString strFolder = qEnvironmentVariable("ORLUNE_SCREENSHOT_DIR");
        if (strFolder.isEmpty()) {
            return;
        }
        Platform::X11Connection connection(DemoXSession::Name());
        XImage* pImage = XGetImage(connection.Get(), connection.Root(), kFirst.x(), kFirst.y(), kFirst.width(),
                                   kFirst.height(), AllPlanes, ZPixmap);
        ASSERT_NE(pImage, nullptr);
        QImage picture(kFirst.size(), QImage::Format_RGB32);
        for (int y = 0; y < kFirst.height(); ++y) {
            for (int x = 0; x < kFirst.width(); ++x) {
                picture.setPixel(x, y, static_cast<QRgb>(XGetPixel(pImage, x, y) & 0xFFFFFFul));
            }
        }
        XDestroyImage(pImage);
        QDir().mkpath(strFolder);
        EXPECT_TRUE(picture.save(QDir(strFolder).filePath(QString::fromLatin1(pszName))));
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

// The windowed demo as the student gets it under a window manager: a titled
// 800 x 600 window centred on the first display, its whole frame on the
// screen while the teacher's larger screen is shown inside it, which the
// student moves by its title bar.
TEST_F(DemoManagedX11Test, TheWindowedDemoIsWholeOnTheDisplayAndMovesByItsTitle) {
    m_pManager->setWindowTitle(QStringLiteral("Screen shown by your teacher"));
    m_pManager->startDemo(DemoData(1));
    QSMDemoWindow* pMain = m_pDemo->mainDemoWindow();
    ASSERT_NE(pMain, nullptr);
    // The teacher's screen, larger than the window, until the manager framed it.
    ASSERT_TRUE(RunMainLoopUntil([&] {
        m_pManager->updateFrame(MakeQuadrantFrame(1600, 1000));
        return FrameOnScreen(*pMain).has_value();
    }));
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(m_pManager->updateFrame(MakeQuadrantFrame(1600, 1000)));
    }
    ASSERT_TRUE(RunMainLoopUntil([&] { return WholeWithin(*pMain, kFirst); }))
        << "not whole on the first display: " << Describe(*pMain);
    // 800 x 600 centred on the display, the title bar above it.
    EXPECT_TRUE(RunMainLoopUntil([&] { return pMain->geometry() == QRect(240, 240, 800, 600); })) << Describe(*pMain);
    const CFrame placed = *FrameOnScreen(*pMain);
    EXPECT_TRUE(HasState(*pMain, "_NET_WM_STATE_ABOVE"));
    // The title bar is drawn: not the white root, not the picture's black bars.
    const QPoint title(placed.frame.center().x(), placed.frame.top() + placed.nTitleHeight / 2);
    EXPECT_NE(ScreenPixels::PixelAt(title.x(), title.y()), 0xFFFFFFul);
    EXPECT_NE(ScreenPixels::PixelAt(title.x(), title.y()), 0ul);
    // The picture whole inside, at its aspect: 800 x 500 between bars of 50.
    const QColor topLeft = QuadrantColours()[0];
    const unsigned long nTopLeft = ScreenPixels::Of(topLeft);
    EXPECT_TRUE(RunMainLoopUntil([&] { return ScreenPixels::PixelAt(240 + 200, 240 + 50 + 125) == nTopLeft; }))
        << "the picture is not shown";
    EXPECT_TRUE(ScreenPixels::AllBlack(QRect(240, 240, 800, 48)));
    EXPECT_TRUE(ScreenPixels::AllBlack(QRect(240, 240 + 552, 800, 48)));
    SaveScreenshot("demo-windowed-student.png");

    const QPoint frameTo = placed.frame.topLeft() + QPoint(-150, 120);
    ASSERT_TRUE(Drag(*pMain, title, QPoint(-150, 120), frameTo))
        << "the drag did not move the window: " << Describe(*pMain);
    EXPECT_EQ(FrameOnScreen(*pMain)->frame.topLeft(), frameTo);
    EXPECT_EQ(pMain->size(), QSize(800, 600));
    // Qt follows, and the place is the student's: nothing moves it back.
    EXPECT_TRUE(RunMainLoopUntil([&] { return pMain->geometry() == QRect(90, 360, 800, 600); }))
        << pMain->geometry().x() << "," << pMain->geometry().y();
}

// A frame kept from the last start that the window manager's title bar
// would push off the display is brought back once the window is framed.
TEST_F(DemoManagedX11Test, AKeptFrameAsLargeAsTheDisplayComesBackWithItsTitleBar) {
    m_pManager->startDemo(DemoData(1));
    ASSERT_NE(m_pDemo->mainDemoWindow(), nullptr);
    m_pDemo->mainDemoWindow()->setFrame(kFirst);
    m_pManager->stopDemo();

    m_pManager->startDemo(DemoData(1));
    QSMDemoWindow* pMain = m_pDemo->mainDemoWindow();
    ASSERT_NE(pMain, nullptr);
    ASSERT_TRUE(RunMainLoopUntil([&] { return WholeWithin(*pMain, kFirst); }))
        << "the title bar stays off the display: " << Describe(*pMain);
    const CFrame placed = *FrameOnScreen(*pMain);
    // As large as the display allows the frame.
    EXPECT_EQ(placed.frame.height(), kFirst.height());
    EXPECT_EQ(placed.frame.width(), kFirst.width());
    EXPECT_EQ(pMain->latestRectRegularWindow(), kFirst);
}

}  // namespace
