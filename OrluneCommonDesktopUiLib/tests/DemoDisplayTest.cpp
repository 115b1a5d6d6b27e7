#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "DemoManager.h"
#include "DemoUiTestSupport.h"
#include "FakeDisplayLayout.h"
#include "OrluneLogCapture.h"
#include "queue/OrluneMainQueue.h"
#include "OrluneQtTestLoop.h"
#include "QSMDemo.h"
#include "QSMDemoView.h"
#include "QSMDemoWindow.h"

using orlune::COrluneMainQueue;
using orlune::DemoManager;
using orlune::QSMDemo;
using orlune::QSMDemoWindow;
using orlune::QSMFeature;
using orlune::test::CFakeDisplayLayout;
using orlune::test::CSystemLogLines;
using orlune::test::DemoData;
using orlune::test::MakeSolidFrame;

namespace {

const QRect kFirst(0, 0, 1920, 1080);
const QRect kSecond(1920, 0, 1280, 1024);
const QRect kThird(3200, 0, 1024, 768);
// The first display less a panel at the bottom.
const QRect kFirstVisible(0, 0, 1920, 1040);
// 800 x 600 centred in the first display's size.
const QRect kCentred(560, 240, 800, 600);
// 800 x 600 centred in the first display's visible area: the frame a window
// gets when it had none as a regular window.
const QRect kDefaultWindow(560, 220, 800, 600);

void RunOnWorker(const std::function<void()>& work) {
    auto done = std::async(std::launch::async, work);
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

class DemoDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pLayout = std::make_shared<CFakeDisplayLayout>(std::vector<QRect>{kFirst, kSecond}, kFirstVisible);
        m_pDemo = QSMFeature::Create<QSMDemo>(m_pLayout);
        m_pManager = std::make_unique<DemoManager>(m_pDemo);
    }

    void TearDown() override {
        m_pManager->stopDemo();
        EXPECT_TRUE(RunMainLoopUntil([&] { return m_pManager->isDemoStopped(); }));
        m_pDemo.reset();
    }

    QSMDemoWindow* Main() const { return m_pDemo->mainDemoWindow(); }
    orlune::QSMDemoView* MainView() const { return Main() != nullptr ? Main()->demoView() : nullptr; }

    std::shared_ptr<CFakeDisplayLayout> m_pLayout;
    std::shared_ptr<QSMDemo> m_pDemo;
    std::unique_ptr<DemoManager> m_pManager;
};

TEST_F(DemoDisplayTest, FramesAreTakenOnlyWhileRunning) {
    EXPECT_FALSE(m_pManager->updateFrame(MakeSolidFrame(8, 8, Qt::red)));
    m_pManager->startDemo(DemoData(1));
    ASSERT_EQ(m_pDemo->getState(), 2);
    EXPECT_TRUE(m_pManager->updateFrame(MakeSolidFrame(8, 6, Qt::red)));
    ASSERT_NE(MainView(), nullptr);
    EXPECT_EQ(MainView()->sourceSize(), QSizeF(8, 6));
    m_pManager->stopDemo();
    EXPECT_TRUE(m_pManager->isDemoStopped());
    EXPECT_FALSE(m_pManager->updateFrame(MakeSolidFrame(8, 8, Qt::red)));
    EXPECT_EQ(Main(), nullptr);
    EXPECT_TRUE(m_pDemo->blankWindows().empty());
}

TEST_F(DemoDisplayTest, AStopFromAWorkerCountsOnlyOnceTheMainThreadStopped) {
    m_pManager->startDemo(DemoData(1));
    m_pManager->setDemoCursor(5, 7);
    ASSERT_NE(MainView(), nullptr);
    EXPECT_EQ(MainView()->mouseCursorX(), 5);
    EXPECT_EQ(MainView()->mouseCursorY(), 7);

    RunOnWorker([&] { m_pManager->stopDemo(); });
    EXPECT_EQ(m_pDemo->getState(), 3);
    EXPECT_FALSE(m_pManager->isDemoStopped());
    // Stopping: the windows are still there, but nothing more is taken.
    ASSERT_NE(MainView(), nullptr);
    m_pManager->setDemoCursor(9, 9);
    EXPECT_EQ(MainView()->mouseCursorX(), 5);
    EXPECT_FALSE(m_pManager->updateFrame(MakeSolidFrame(8, 8, Qt::red)));

    EXPECT_TRUE(RunMainLoopUntil([&] { return m_pManager->isDemoStopped(); }));
    EXPECT_EQ(Main(), nullptr);
}

TEST_F(DemoDisplayTest, TheCursorIsIgnoredBeforeTheStart) {
    m_pManager->setDemoCursor(-3, 4);
    m_pManager->startDemo(DemoData(1));
    ASSERT_NE(MainView(), nullptr);
    EXPECT_EQ(MainView()->mouseCursorX(), 0);
    m_pManager->setDemoCursor(-3, 4);
    EXPECT_EQ(MainView()->mouseCursorX(), -3);
    EXPECT_EQ(MainView()->mouseCursorY(), 4);
}

struct CreationCase {
    std::uint32_t option;
    int style;
    QRect frame;
    bool minimised;
    bool fullScreen;
};

bool IsBorderlessAboveAll(const QWidget& window) {
    const Qt::WindowFlags flags = window.windowFlags();
    return (flags & Qt::FramelessWindowHint) && (flags & Qt::BypassWindowManagerHint) &&
           (flags & Qt::WindowStaysOnTopHint);
}

bool IsTitledWithoutClose(const QWidget& window) {
    const Qt::WindowFlags flags = window.windowFlags();
    return (flags & Qt::WindowTitleHint) && (flags & Qt::WindowMinimizeButtonHint) &&
           !(flags & Qt::WindowCloseButtonHint) && !(flags & Qt::FramelessWindowHint) &&
           !(flags & Qt::BypassWindowManagerHint) && (flags & Qt::WindowStaysOnTopHint);
}

TEST_F(DemoDisplayTest, TheOptionAtCreationDecidesTheMainWindow) {
    const std::vector<CreationCase> cases{
        {0, 0, kFirst, false, true},
        {1, 13, kCentred, false, false},
        {2, 13, kCentred, true, false},
        {3, 13, kFirst, false, false},
        {4, 13, kFirst, false, false},
        {7, 13, kCentred, false, false},
        {0xFFFFFFFFu, 13, kCentred, false, false},
    };
    for (const CreationCase& creation : cases) {
        SCOPED_TRACE("option " + std::to_string(creation.option));
        m_pManager->startDemo(DemoData(creation.option));
        ASSERT_EQ(m_pDemo->getState(), 2);
        ASSERT_NE(Main(), nullptr);
        EXPECT_EQ(m_pDemo->startDemoOption(), static_cast<std::int64_t>(creation.option));
        EXPECT_EQ(Main()->styleMask(), creation.style);
        EXPECT_TRUE(creation.style == 0 ? IsBorderlessAboveAll(*Main()) : IsTitledWithoutClose(*Main()));
        EXPECT_EQ(Main()->frame(), creation.frame);
        EXPECT_EQ(Main()->isMiniaturized(), creation.minimised);
        EXPECT_EQ(Main()->hasContentView(), !creation.minimised);
        EXPECT_EQ(m_pDemo->fullScreen(), creation.fullScreen);
        EXPECT_EQ(MainView()->windowInFullScreen(), creation.fullScreen);
        EXPECT_EQ(MainView()->demoMode(), static_cast<std::int64_t>(creation.option));
        EXPECT_TRUE(MainView()->showMouseCursor());
        EXPECT_EQ(Main()->minimumSize(), QSize(160, 120));

        const auto covers = m_pDemo->blankWindows();
        ASSERT_EQ(covers.size(), 1u);
        EXPECT_EQ(covers[0]->frame(), kSecond);
        EXPECT_TRUE(IsBorderlessAboveAll(*covers[0]));
        EXPECT_TRUE(covers[0]->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        EXPECT_FALSE(covers[0]->demoView()->showMouseCursor());
        EXPECT_TRUE(covers[0]->isVisible());

        m_pManager->stopDemo();
        ASSERT_TRUE(m_pManager->isDemoStopped());
        EXPECT_FALSE(m_pDemo->fullScreen());
    }
}

TEST_F(DemoDisplayTest, OptionFourEntersFullScreenBeforeTheDecorationsLeaveIt) {
    CSystemLogLines log;
    m_pManager->startDemo(DemoData(4));
    const auto lines = log.LinesStartingWith("DEMO: ");
    std::vector<std::string> fullScreenSteps;
    for (const std::string& line : lines) {
        if (line == "DEMO: set full screen" || line == "DEMO: exit full screen" ||
            line == "DEMO: set demo decoration") {
            fullScreenSteps.push_back(line);
        }
    }
    EXPECT_EQ(fullScreenSteps, (std::vector<std::string>{"DEMO: set full screen", "DEMO: set demo decoration",
                                                         "DEMO: exit full screen"}));
    // The hint went with the full screen.
    EXPECT_EQ(MainView()->hintLabel(), nullptr);
}

TEST_F(DemoDisplayTest, WindowedToFullScreenAndBackRestoresTheFrame) {
    m_pManager->startDemo(DemoData(1));
    const QRect moved(100, 50, 640, 480);
    Main()->setFrame(moved);

    m_pManager->changeDemoData(DemoData(0));
    EXPECT_EQ(Main()->frame(), kFirst);
    EXPECT_EQ(Main()->styleMask(), 0);
    EXPECT_TRUE(m_pDemo->fullScreen());

    m_pManager->changeDemoData(DemoData(1));
    EXPECT_EQ(Main()->frame(), moved);
    EXPECT_EQ(Main()->styleMask(), 13);
    EXPECT_FALSE(m_pDemo->fullScreen());
    EXPECT_EQ(m_pDemo->startDemoOption(), 1);
}

TEST_F(DemoDisplayTest, TheFirstSwitchToAWindowMakesTheDefaultFrame) {
    CSystemLogLines log;
    m_pManager->startDemo(DemoData(0));
    EXPECT_EQ(log.Count("Generated default window size to 800 x 600"), 0u);

    m_pManager->changeDemoData(DemoData(1));
    EXPECT_EQ(log.Count("Generated default window size to 800 x 600"), 1u);
    // Centred in the first display's visible area.
    EXPECT_EQ(Main()->frame(), kDefaultWindow);
    EXPECT_TRUE(Main()->hasContentView());

    m_pManager->changeDemoData(DemoData(0));
    m_pManager->changeDemoData(DemoData(1));
    EXPECT_EQ(log.Count("Generated default window size to 800 x 600"), 1u);
}

TEST(DemoWindowPlacementTest, AFrameIsKeptWithinTheAreaTitleBarFirst) {
    struct Case {
        const char* pszName;
        QRect rect;
        QRect area;
        QMargins decorations;
        QRect kept;
    };
    const QSize minimum(160, 120);
    const QMargins openbox(1, 23, 1, 4);
    const Case cases[] = {
        {"inside stays", {560, 240, 800, 600}, {0, 0, 1920, 1040}, openbox, {560, 240, 800, 600}},
        {"a title bar above the top comes down",
         {96, 0, 1728, 1000},
         {0, 0, 1920, 1080},
         openbox,
         {96, 23, 1728, 1000}},
        {"too tall: as tall as the frame allows",
         {96, 0, 1728, 1080},
         {0, 0, 1920, 1080},
         openbox,
         {96, 23, 1728, 1053}},
        {"past the right and bottom edges", {1500, 900, 1000, 700}, {0, 0, 1920, 1040}, {}, {920, 340, 1000, 700}},
        {"an area that does not start at 0", {0, 0, 400, 300}, {100, 40, 800, 600}, openbox, {101, 63, 400, 300}},
        {"never below the minimum; the title bar stays",
         {0, 0, 800, 600},
         {0, 0, 100, 100},
         openbox,
         {1, 23, 160, 120}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QSMDemoWindow::KeptWithin(c.rect, c.area, c.decorations, minimum), c.kept) << c.pszName;
    }
}

// The teacher's screen is shown inside the window, whatever its size.
TEST_F(DemoDisplayTest, TheWindowKeepsItsSizeWhenThePicturesCome) {
    m_pManager->startDemo(DemoData(1));
    ASSERT_EQ(Main()->frame(), kCentred);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(m_pManager->updateFrame(MakeSolidFrame(1600, 1000, Qt::red)));
    }
    EXPECT_EQ(Main()->frame(), kCentred);
    EXPECT_EQ(MainView()->sourceSize(), QSizeF(1600, 1000));
}

// The first display need not be the leftmost one.
TEST(DemoDisplayPlacementTest, TheWindowIsCentredOnAFirstDisplayRightOfAnother) {
    const QRect first(1920, 0, 1920, 1080);
    auto pLayout = std::make_shared<CFakeDisplayLayout>(std::vector<QRect>{first, kFirst}, QRect(1920, 30, 1920, 1050));
    auto pDemo = QSMFeature::Create<QSMDemo>(pLayout);
    DemoManager manager(pDemo);
    manager.startDemo(DemoData(1));
    ASSERT_NE(pDemo->mainDemoWindow(), nullptr);
    EXPECT_EQ(pDemo->mainDemoWindow()->frame(), QRect(1920 + 560, 240, 800, 600));
    // From full screen, centred in the visible area.
    manager.changeDemoData(DemoData(0));
    manager.stopDemo();
    auto pOther = QSMFeature::Create<QSMDemo>(pLayout);
    DemoManager other(pOther);
    other.startDemo(DemoData(0));
    other.changeDemoData(DemoData(1));
    EXPECT_EQ(pOther->mainDemoWindow()->frame(), QRect(1920 + 560, 30 + 225, 800, 600));
    other.stopDemo();
}

TEST_F(DemoDisplayTest, TheFrameTheStudentGaveIsKeptForTheNextStart) {
    CSystemLogLines log;
    m_pManager->startDemo(DemoData(1));
    const QRect moved(100, 50, 640, 480);
    Main()->setFrame(moved);
    m_pManager->stopDemo();
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_pManager->isDemoStopped(); }));

    m_pManager->startDemo(DemoData(1));
    EXPECT_EQ(Main()->frame(), moved);
    EXPECT_EQ(Main()->latestRectRegularWindow(), moved);
    // Kept also when the demo ends in full screen and opens in full screen.
    m_pManager->changeDemoData(DemoData(0));
    m_pManager->stopDemo();
    m_pManager->startDemo(DemoData(0));
    m_pManager->changeDemoData(DemoData(1));
    EXPECT_EQ(Main()->frame(), moved);
    EXPECT_EQ(log.Count("Generated default window size to 800 x 600"), 0u);

    // A frame beyond the display's visible area comes back inside it, with
    // the window's decorations (the offscreen platform draws a border).
    Main()->setFrame(QRect(1500, 900, 1000, 700));
    m_pManager->stopDemo();
    m_pManager->startDemo(DemoData(1));
    const QMargins border = Main()->decorations();
    EXPECT_EQ(Main()->frame(), QRect(1920 - border.right() - 1000, 1040 - border.bottom() - 700, 1000, 700));
}

TEST_F(DemoDisplayTest, AShowcaseOriginAlwaysOpensThereAtTheDefaultSize) {
    m_pDemo->setWndOrigin(QPoint(40, 120));
    m_pManager->startDemo(DemoData(1));
    EXPECT_EQ(Main()->frame(), QRect(40, 120, 800, 600));
    Main()->setFrame(QRect(100, 50, 640, 480));
    m_pManager->stopDemo();
    m_pManager->startDemo(DemoData(1));
    EXPECT_EQ(Main()->frame(), QRect(40, 120, 800, 600));
}

TEST_F(DemoDisplayTest, AStartInAWindowStoresItsCentredFrame) {
    CSystemLogLines log;
    m_pManager->startDemo(DemoData(1));
    EXPECT_EQ(Main()->frame(), kCentred);
    EXPECT_EQ(Main()->latestRectRegularWindow(), kCentred);
    EXPECT_EQ(log.Count("Generated default window size to 800 x 600"), 0u);
}

struct SwitchCase {
    std::uint32_t from;
    std::uint32_t to;
    int style;
    QRect frame;
    bool minimised;
    bool fullScreen;
};

TEST_F(DemoDisplayTest, SwitchingTheOptionWhileRunning) {
    const std::vector<SwitchCase> cases{
        {2, 0, 0, kFirst, false, true},    {2, 1, 13, kDefaultWindow, false, false}, {0, 2, 13, kFirst, true, false},
        {1, 2, 13, kCentred, true, false}, {0, 7, 13, kFirst, false, false},         {1, 1, 13, kCentred, false, false},
    };
    for (const SwitchCase& change : cases) {
        SCOPED_TRACE(std::to_string(change.from) + " -> " + std::to_string(change.to));
        // A display of its own: no frame kept from the case before.
        m_pDemo = QSMFeature::Create<QSMDemo>(m_pLayout);
        m_pManager = std::make_unique<DemoManager>(m_pDemo);
        m_pManager->startDemo(DemoData(change.from));
        m_pManager->changeDemoData(DemoData(change.to));
        EXPECT_EQ(Main()->styleMask(), change.style);
        EXPECT_EQ(Main()->frame(), change.frame);
        EXPECT_EQ(Main()->isMiniaturized(), change.minimised);
        EXPECT_EQ(Main()->hasContentView(), !change.minimised);
        EXPECT_EQ(m_pDemo->fullScreen(), change.fullScreen);
        EXPECT_EQ(MainView()->demoMode(), static_cast<std::int64_t>(change.to));
        m_pManager->stopDemo();
    }
}

TEST_F(DemoDisplayTest, AChangeWhileStoppedOnlySetsTheNextStart) {
    m_pManager->changeDemoData(DemoData(0));
    EXPECT_EQ(m_pDemo->startDemoOption(), 0);
    EXPECT_FALSE(m_pDemo->fullScreen());
    EXPECT_EQ(Main(), nullptr);

    m_pManager->startDemo(DemoData(0));
    EXPECT_TRUE(m_pDemo->fullScreen());
    EXPECT_TRUE(MainView()->windowInFullScreen());
    EXPECT_EQ(Main()->frame(), kFirst);
}

TEST_F(DemoDisplayTest, TheTraceLinesOfAStartAndAStop) {
    CSystemLogLines log;
    m_pManager->startDemo(DemoData(0));
    m_pManager->stopDemo();
    const std::vector<std::string> expected{
        "DEMO: attempt to start",
        "DEMO: attempt to create all windows",
        "DEMO: attempt to create single window",
        "DEMO: created a single window",
        "DEMO: end created fully functional single window",
        "DEMO: attempt to create single window",
        "DEMO: created a single window",
        "DEMO: end created fully functional single window",
        "DEMO: set demo decoration",
        "DEMO: attempt to set/reset full screen",
        "DEMO: set full screen",
        "DEMO: finished set/reset full screen",
        "DEMO: demo in full screen",
        "DEMO: created all windows",
        "DEMO: started",
        "DEMO: attempt to stop",
        "DEMO: attempt to set/reset full screen",
        "DEMO: exit full screen",
        "DEMO: finished set/reset full screen",
        "DEMO: attempt to remove all windows",
        "DEMO: attempt to remove single window",
        "DEMO: removed single window",
        "DEMO: attempt to remove single window",
        "DEMO: removed single window",
        "DEMO: removed all windows",
        "DEMO: stopped",
    };
    EXPECT_EQ(log.LinesStartingWith("DEMO: "), expected);
}

TEST_F(DemoDisplayTest, WindowedAndMinimisedTraceLines) {
    CSystemLogLines log;
    m_pManager->startDemo(DemoData(1));
    EXPECT_EQ(log.Count("DEMO: demo in regular window"), 1u);
    EXPECT_EQ(log.Count("DEMO: set full screen"), 0u);
    m_pManager->changeDemoData(DemoData(2));
    EXPECT_EQ(log.Count("DEMO: demo in minimized form"), 1u);
}

TEST_F(DemoDisplayTest, MirroredDisplaysGetNoCover) {
    m_pLayout->Change({kFirst, kSecond, kFirst, kSecond, kThird});
    m_pManager->startDemo(DemoData(0));
    const auto covers = m_pDemo->blankWindows();
    ASSERT_EQ(covers.size(), 2u);
    EXPECT_EQ(covers[0]->frame(), kSecond);
    EXPECT_EQ(covers[1]->frame(), kThird);
}

TEST_F(DemoDisplayTest, NoDisplayMeansNoWindowAndFramesAreDropped) {
    m_pLayout->Change({});
    m_pManager->startDemo(DemoData(0));
    EXPECT_EQ(m_pDemo->getState(), 2);
    EXPECT_EQ(Main(), nullptr);
    EXPECT_TRUE(m_pDemo->blankWindows().empty());
    EXPECT_TRUE(m_pManager->updateFrame(MakeSolidFrame(8, 8, Qt::red)));
    m_pManager->setDemoCursor(1, 1);
}

TEST_F(DemoDisplayTest, DisplayChangesRebuildTheCoversOnceTheyHaveSettled) {
    CSystemLogLines log;
    m_pManager->startDemo(DemoData(1));
    EXPECT_TRUE(m_pLayout->IsWatched());
    log.Clear();
    const QRect frameBefore = Main()->frame();

    // A burst of changes, as when a display is plugged in.
    m_pLayout->Change({kFirst, kSecond});
    m_pLayout->Change({kFirst});
    m_pLayout->Change({kFirst, kSecond, kThird});
    EXPECT_EQ(log.Count("DEMO: attempt to create all windows"), 0u);
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_pDemo->blankWindows().size() == 2u; }));
    EXPECT_EQ(m_pDemo->blankWindows()[1]->frame(), kThird);
    EXPECT_EQ(Main()->frame(), frameBefore);

    // Nothing more follows: a marker well after the quiet time comes first.
    std::atomic<bool> bMarker{false};
    COrluneMainQueue::After(250 * 3, [&] { bMarker = true; });
    ASSERT_TRUE(RunMainLoopUntil([&] { return bMarker.load(); }));
    EXPECT_EQ(log.Count("DEMO: attempt to create all windows"), 1u);
}

TEST_F(DemoDisplayTest, ADisplayThatBecomesAMirrorLosesItsCover) {
    m_pManager->startDemo(DemoData(0));
    ASSERT_EQ(m_pDemo->blankWindows().size(), 1u);
    m_pLayout->Change({kFirst, kFirst});
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_pDemo->blankWindows().empty(); }));
    EXPECT_TRUE(m_pDemo->fullScreen());
    EXPECT_EQ(Main()->frame(), kFirst);
}

TEST_F(DemoDisplayTest, AfterTheStopDisplayChangesAreNotWatched) {
    m_pManager->startDemo(DemoData(0));
    m_pManager->stopDemo();
    EXPECT_FALSE(m_pLayout->IsWatched());
    m_pLayout->Change({kFirst, kSecond, kThird});
    EXPECT_TRUE(m_pDemo->blankWindows().empty());
}

TEST_F(DemoDisplayTest, NoDemoDataLeavesTheDisplayStopped) {
    COrluneLogCapture capture;
    m_pManager->startDemo(nullptr);
    m_pManager->changeDemoData(nullptr);
    EXPECT_TRUE(m_pManager->isDemoStopped());
    EXPECT_EQ(capture.Count("ERROR", "DemoManager::startDemo - no demo data; the demo is not shown."), 1u);
    EXPECT_EQ(capture.Count("ERROR", "DemoManager::changeDemoData - no demo data; the display option is kept."), 1u);
}

TEST_F(DemoDisplayTest, MinimisingDetachesTheViewAndRestoringBringsItBack) {
    m_pManager->startDemo(DemoData(1));
    m_pManager->updateFrame(MakeSolidFrame(8, 8, Qt::red));
    Main()->miniaturize();
    EXPECT_FALSE(Main()->hasContentView());
    EXPECT_FALSE(MainView()->isVisible());
    Main()->deminiaturize();
    EXPECT_TRUE(Main()->hasContentView());
    EXPECT_TRUE(MainView()->isVisible());
    EXPECT_TRUE(MainView()->hasFrame());

    // The same when the window system changes the state.
    Main()->setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(Main()->hasContentView());
    Main()->setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(Main()->hasContentView());
}

TEST_F(DemoDisplayTest, TheDefaultsOfANewDisplay) {
    EXPECT_EQ(m_pDemo->startDemoOption(), 0);
    EXPECT_TRUE(m_pDemo->wndTitle().isEmpty());
    EXPECT_EQ(m_pDemo->wndWidth(), 800.0);
    EXPECT_EQ(m_pDemo->wndHeight(), 600.0);
    EXPECT_EQ(m_pDemo->wndMinWidth(), 160.0);
    EXPECT_EQ(m_pDemo->wndMinHeight(), 120.0);
    EXPECT_FALSE(m_pDemo->showMouseCursor());
    EXPECT_FALSE(m_pDemo->fullScreen());
    EXPECT_EQ(m_pDemo->messageBackgroundColor(), QColor(Qt::white));
    EXPECT_EQ(m_pDemo->messageForegroundColor(), QColor(Qt::black));
    EXPECT_EQ(m_pDemo->messageFullScreenMode(), QStringLiteral("Press ESCAPE to exit full screen mode"));
}

}  // namespace
