#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPushButton>

#include <memory>
#include <optional>
#include <vector>

#include "DisplaySynthetic.h"
#include "mainwindow/FakeMainWindowNeighbours.h"
#include "OrluneCollectionView.h"
#include "queue/OrluneMainQueue.h"
#include "OrluneQtTestLoop.h"
#include "PlatformBackends.h"
#include "displays/TeacherSelectDisplayCollectionItem.h"
#include "mainwindow/TeacherMainWindowController.h"
#include "hub/TeacherNotifications.h"
#include "displays/TeacherSelectDisplayController.h"

using namespace orlune;
using namespace std::chrono_literals;

namespace {

class DisplayChooserTest : public testing::Test {
protected:
    void SetUp() override { Platform::InstallBackends(m_spScreen, m_spScreen); }
    void TearDown() override {
        m_upChooser.reset();
        Platform::InstallBackends(nullptr, nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Displays side by side, each filled with its own grey.
    void AddDisplays(int nCount) {
        for (int i = 0; i < nCount; ++i) {
            m_spScreen->AddDisplay(static_cast<Platform::DisplayId>(100 + i), 640 * i, 0, 640, 400, i == 0);
            std::vector<std::uint8_t> pixels(640u * 400u * 4u, static_cast<std::uint8_t>(40 * (i + 1)));
            m_spScreen->SetPicture(static_cast<Platform::DisplayId>(100 + i), std::move(pixels));
        }
    }
    TeacherSelectDisplayController& Chooser() {
        if (!m_upChooser) {
            TeacherSelectDisplayController::CDependencies deps;
            deps.mainWindow = [this] { return m_pMainWindow; };
            deps.makeDisplay = m_makeDisplay;
            m_upChooser = std::make_unique<TeacherSelectDisplayController>(std::move(deps));
        }
        return *m_upChooser;
    }
    // Asks for a display; teacher runs inside the modal window. A watchdog
    // closes a window that stays open.
    void Ask(std::function<void(TeacherSelectDisplayController&)> teacher) {
        TeacherSelectDisplayController& chooser = Chooser();
        auto spWatchdog = COrluneMainQueue::After(20000, [&chooser] {
            ADD_FAILURE() << "the chooser stayed open";
            chooser.window()->close();
        });
        COrluneMainQueue::Post([this, &chooser, teacher = std::move(teacher)] {
            m_bSeenOpen = chooser.window()->isVisible();
            m_seenSize = chooser.window()->size();
            teacher(chooser);
        });
        chooser.selectDisplayForCapture([this](int nIndex) { m_answers.push_back(nIndex); });
        m_bReturned = true;
        spWatchdog->Cancel();
    }
    // Runs the main loop until everything queued so far has run.
    bool Drain() {
        bool bRan = false;
        COrluneMainQueue::Post([&] { bRan = true; });
        return RunMainLoopUntil([&] { return bRan; });
    }
    static void Press(TeacherSelectDisplayController& chooser) { chooser.startButton()->click(); }

    std::shared_ptr<Platform::DisplaySynthetic> m_spScreen = std::make_shared<Platform::DisplaySynthetic>();
    TeacherSelectDisplayDelegate::DisplayMaker m_makeDisplay;
    QWidget* m_pMainWindow = nullptr;
    std::unique_ptr<TeacherSelectDisplayController> m_upChooser;
    std::vector<int> m_answers;
    bool m_bReturned = false;
    bool m_bSeenOpen = false;
    QSize m_seenSize;
};

TEST_F(DisplayChooserTest, OneDisplayAnswersZeroAtOnceWithoutAWindow) {
    AddDisplays(1);
    std::vector<int> answers;
    bool bReturned = false;
    Chooser().selectDisplayForCapture([&](int n) {
        EXPECT_FALSE(bReturned);
        answers.push_back(n);
    });
    bReturned = true;
    EXPECT_EQ(answers, (std::vector<int>{0}));
    EXPECT_EQ(Chooser().selectedDisplayIndex(), 0);
    EXPECT_FALSE(Chooser().collectionDelegate());
}

TEST_F(DisplayChooserTest, TwoDisplaysOpenAWindowAndTheSecondAnswersOne) {
    AddDisplays(2);
    std::vector<int> selectionSeen;
    Ask([&](TeacherSelectDisplayController& chooser) {
        OrluneCollectionView* pGrid = chooser.collectionDelegate()->collectionView();
        EXPECT_EQ(pGrid->count(), 2);
        const QList<int> selection = pGrid->selectionIndexes();
        selectionSeen.assign(selection.begin(), selection.end());
        const QImage second = pGrid->info(1).value("image").value<QImage>();
        EXPECT_EQ(second.size(), QSize(160, 100));
        EXPECT_EQ(qGray(second.pixel(80, 50)), 80);
        pGrid->setSelectionIndexes({1});
        Press(chooser);
    });
    EXPECT_TRUE(m_bSeenOpen);
    EXPECT_EQ(m_seenSize, QSize(452, 229));
    EXPECT_EQ(selectionSeen, (std::vector<int>{0}));
    // The answer comes after the request returned.
    EXPECT_TRUE(m_answers.empty());
    EXPECT_FALSE(Chooser().window()->isVisible());
    ASSERT_TRUE(RunMainLoopUntil([&] { return !m_answers.empty(); }));
    EXPECT_EQ(m_answers, (std::vector<int>{1}));
    // Kept for the main window, which reports the stopped demo's display.
    EXPECT_EQ(Chooser().selectedDisplayIndex(), 1);
}

TEST_F(DisplayChooserTest, WindowHeightFollowsThePictureCount) {
    const struct {
        int nDisplays;
        QSize size;
    } cases[] = {{0, {452, 229}}, {2, {452, 229}}, {3, {452, 341}}, {5, {452, 341}}};
    for (const auto& c : cases) {
        m_spScreen = std::make_shared<Platform::DisplaySynthetic>();
        Platform::InstallBackends(m_spScreen, m_spScreen);
        m_upChooser.reset();
        m_answers.clear();
        AddDisplays(c.nDisplays);
        Ask([&](TeacherSelectDisplayController& chooser) {
            EXPECT_EQ(chooser.collectionDelegate()->collectionView()->count(), c.nDisplays);
            Press(chooser);
        });
        EXPECT_EQ(m_seenSize, c.size) << c.nDisplays;
        ASSERT_TRUE(RunMainLoopUntil([&] { return !m_answers.empty(); }));
        EXPECT_EQ(m_answers, (std::vector<int>{0})) << c.nDisplays;
    }
}

TEST_F(DisplayChooserTest, NothingSelectedAnswersZero) {
    AddDisplays(3);
    Ask([](TeacherSelectDisplayController& chooser) {
        chooser.collectionDelegate()->collectionView()->setSelectionIndexes({2});
        chooser.collectionDelegate()->collectionView()->setSelectionIndexes({});
        Press(chooser);
    });
    ASSERT_TRUE(RunMainLoopUntil([&] { return !m_answers.empty(); }));
    EXPECT_EQ(m_answers, (std::vector<int>{0}));
}

TEST_F(DisplayChooserTest, ClosingTheWindowAnswersNothing) {
    AddDisplays(2);
    Ask([](TeacherSelectDisplayController& chooser) {
        chooser.collectionDelegate()->collectionView()->setSelectionIndexes({1});
        chooser.window()->close();
    });
    EXPECT_TRUE(m_bSeenOpen);
    ASSERT_TRUE(Drain());
    EXPECT_TRUE(m_answers.empty());
    EXPECT_EQ(Chooser().selectedDisplayIndex(), 0);
    // The next request starts afresh at the first picture.
    Ask([](TeacherSelectDisplayController& chooser) {
        EXPECT_EQ(chooser.collectionDelegate()->selectedIndex(), 0);
        Press(chooser);
    });
    ASSERT_TRUE(RunMainLoopUntil([&] { return !m_answers.empty(); }));
    EXPECT_EQ(m_answers, (std::vector<int>{0}));
}

TEST_F(DisplayChooserTest, WithoutADisplayObjectTheGridIsEmptyAndStartAnswersZero) {
    m_makeDisplay = [] { return std::shared_ptr<Platform::IDisplay>(); };
    EXPECT_EQ(Chooser().numberOfDisplays(), 0);
    Ask([](TeacherSelectDisplayController& chooser) {
        EXPECT_EQ(chooser.collectionDelegate()->collectionView()->count(), 0);
        Press(chooser);
    });
    EXPECT_EQ(m_seenSize, QSize(452, 229));
    ASSERT_TRUE(RunMainLoopUntil([&] { return !m_answers.empty(); }));
    EXPECT_EQ(m_answers, (std::vector<int>{0}));
}

TEST_F(DisplayChooserTest, ADisplayThatCannotBeCapturedKeepsItsPlace) {
    AddDisplays(3);
    m_spScreen->FailCapture(101, true);
    Ask([](TeacherSelectDisplayController& chooser) {
        OrluneCollectionView* pGrid = chooser.collectionDelegate()->collectionView();
        ASSERT_EQ(pGrid->count(), 3);
        EXPECT_EQ(qGray(pGrid->info(1).value("image").value<QImage>().pixel(10, 10)), 0);
        EXPECT_EQ(qGray(pGrid->info(2).value("image").value<QImage>().pixel(10, 10)), 120);
        pGrid->setSelectionIndexes({2});
        Press(chooser);
    });
    ASSERT_TRUE(RunMainLoopUntil([&] { return !m_answers.empty(); }));
    EXPECT_EQ(m_answers, (std::vector<int>{2}));
}

TEST_F(DisplayChooserTest, TheWindowIsCentredOverTheMainWindow) {
    EXPECT_EQ(TeacherSelectDisplayController::placeWindow(QRect(100, 50, 1000, 700), QSize(452, 229)),
              QPoint(374, 285));
    QMainWindow main;
    main.setGeometry(200, 100, 900, 600);
    m_pMainWindow = &main;
    AddDisplays(2);
    QPoint seen;
    QRect mainFrame;
    Ask([&](TeacherSelectDisplayController& chooser) {
        seen = chooser.window()->pos();
        mainFrame = main.frameGeometry();
        Press(chooser);
    });
    EXPECT_EQ(seen, TeacherSelectDisplayController::placeWindow(mainFrame, QSize(452, 229)));
    ASSERT_TRUE(RunMainLoopUntil([&] { return !m_answers.empty(); }));
}

TEST_F(DisplayChooserTest, PicturesAreStretchedToTheCell) {
    QImage wide(320, 50, QImage::Format_RGB32);
    wide.fill(Qt::white);
    const QImage scaled = TeacherSelectDisplayDelegate::resizeImage(wide, QSize(160, 100));
    EXPECT_EQ(scaled.size(), QSize(160, 100));
    EXPECT_EQ(scaled.pixel(80, 99), QColor(Qt::white).rgb());
    EXPECT_EQ(TeacherSelectDisplayCollectionItem::itemSize().width() * 2 <= 452, true);
}

// The main window reads the chosen display back when it reports a stopped
// demo and when it switches a running demo between window and full screen.
TEST_F(DisplayChooserTest, TheMainWindowKeepsShowingTheChosenDisplay) {
    namespace tn = teacher_notifications;
    AddDisplays(3);
    test::CallLog log;
    auto spHub = std::make_shared<test::FakeHub>(log);
    auto spCenter = COrluneNotificationCenter::Create();
    TeacherMainWindowController::CDependencies deps;
    deps.spCenter = spCenter;
    deps.spGrid = std::make_shared<test::FakeGrid>(log);
    deps.spBrowser = std::make_shared<test::FakeBrowser>(log);
    std::shared_ptr<TeacherSelectDisplayController> spChooser = std::make_shared<TeacherSelectDisplayController>();
    deps.spDisplayChooser = spChooser;
    deps.spAlertPresenter = std::make_shared<test::ScriptedAlertPresenter>(log);
    TeacherMainWindowController window(std::move(deps));
    window.setClassroomActionsDelegate(spHub);
    window.setClassroomManagerDelegate(spHub);
    spCenter->post(tn::kOpenClassroom, spHub.get(),
                   {{tn::kClassroomGUID, QStringLiteral("C1")}, {tn::kClassroomName, QStringLiteral("Maths")}});
    spCenter->post(tn::kClassroomStateChanged, spHub.get(), {{tn::kClassroomState, static_cast<unsigned>(eStarted)}});
    log.clear();

    auto spWatchdog = COrluneMainQueue::After(20000, [spChooser] { spChooser->window()->close(); });
    COrluneMainQueue::Post([spChooser] {
        spChooser->collectionDelegate()->collectionView()->setSelectionIndexes({2});
        spChooser->startButton()->click();
    });
    window.ToggleDemoFeatureWithDisplayOption(1, 3, QString());
    spWatchdog->Cancel();
    ASSERT_TRUE(RunMainLoopUntil([&] { return log.size() >= 2; }));
    EXPECT_EQ(log, (test::CallLog{"setDemoActive 1 1 2", "hit mainMenu startDemo 'windowed' 2"}));
    spHub->bWindowedDemo = true;
    log.clear();
    // To full screen: the running demo goes on with the same display.
    window.ToggleDemoFeatureWithDisplayOption(0, 3, QString());
    EXPECT_EQ(log, (test::CallLog{"setDemoActive 1 0 2", "hit mainMenu startDemo 'fullScreen' 2"}));
    spHub->bWindowedDemo = false;
    spHub->bFullScreenDemo = true;
    log.clear();
    window.ToggleDemoFeature(2);
    EXPECT_EQ(log, (test::CallLog{"setDemoActive 0 0 0", "hit mainToolbar stopDemo '' 2"}));
}

}  // namespace
