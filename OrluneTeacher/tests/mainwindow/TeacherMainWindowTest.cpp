#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mainwindow/FakeMainWindowNeighbours.h"
#include "OrluneLogCapture.h"
#include "OrlunePopUpButton.h"
#include "OrluneSnapToIntSliderCell.h"
#include "controls/OrluneSplitView.h"
#include "logging/OrluneSystemLog.h"
#include "OrluneToolbar.h"
#include "OrluneToolbarItem.h"
#include "app/TeacherImages.h"
#include "mainwindow/TeacherMainWindowController.h"
#include "hub/TeacherNotifications.h"

using namespace orlune;
using namespace orlune::test;

namespace {

namespace tn = teacher_notifications;

QVariantMap StudentEntry(const char* szId, bool bAddedByTeacher) {
    return {{QStringLiteral("StudentID"), QString::fromLatin1(szId)},
            {QStringLiteral("StudentIsAddedByTeacher"), bAddedByTeacher}};
}

// Whether the icon draws as the image of that name.
testing::AssertionResult ShowsImage(const QIcon& icon, const char* szImage) {
    const QSize size(CTeacherImages::kSize, CTeacherImages::kSize);
    const QImage shown = icon.pixmap(size).toImage();
    if (shown.isNull())
        return testing::AssertionFailure() << "no icon";
    if (shown != CTeacherImages::icon(QString::fromLatin1(szImage)).pixmap(size).toImage())
        return testing::AssertionFailure() << "not the image " << szImage;
    return testing::AssertionSuccess();
}

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override { Make(); }
    void TearDown() override {
        m_upWindow.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void Make() {
        m_upWindow.reset();
        TeacherMainWindowController::CDependencies deps;
        deps.spCenter = m_spCenter;
        deps.spGrid = m_spGrid;
        deps.spBrowser = m_spBrowser;
        deps.spDisplayChooser = m_spChooser;
        deps.spAlertPresenter = m_spPresenter;
        deps.makeClassroomManager = [this] {
            m_spManagerWindow = std::make_shared<FakeClassroomManagerWindow>(m_log);
            return m_spManagerWindow;
        };
        deps.makeAddClassroomWindow = [this] {
            return std::make_shared<FakeAddClassroomWindow>(m_log, m_newClassroomTeacher);
        };
        deps.readDividerPosition = [this] { return m_storedDivider; };
        deps.writeDividerPosition = [this](double d) { m_writtenDivider = d; };
        deps.quit = [this] { m_log.push_back("quit"); };
        deps.strVersion = QStringLiteral("3.1 (207)");
        m_upWindow = std::make_unique<TeacherMainWindowController>(std::move(deps));
        m_upWindow->setClassroomActionsDelegate(m_spHub);
        m_upWindow->setClassroomManagerDelegate(m_spHub);
        m_log.clear();
    }

    TeacherMainWindowController& W() { return *m_upWindow; }

    void State(ClassroomState eState) {
        m_spCenter->post(tn::kClassroomStateChanged, m_spHub.get(),
                         {{tn::kClassroomState, static_cast<unsigned>(eState)}});
    }
    void Open(const char* szId = "C1", const char* szName = "Maths") {
        m_spCenter->post(
            tn::kOpenClassroom, m_spHub.get(),
            {{tn::kClassroomGUID, QString::fromLatin1(szId)}, {tn::kClassroomName, QString::fromLatin1(szName)}});
    }
    // An open, started classroom of three students, two of them connected.
    void Started() {
        Open();
        m_spGrid->nStudents = 3;
        m_spGrid->nConnected = 2;
        State(eStarted);
        m_log.clear();
    }
    CallLog Take() {
        CallLog out;
        out.swap(m_log);
        return out;
    }

    CallLog m_log;
    std::shared_ptr<COrluneNotificationCenter> m_spCenter = COrluneNotificationCenter::Create();
    std::shared_ptr<FakeHub> m_spHub = std::make_shared<FakeHub>(m_log);
    std::shared_ptr<FakeGrid> m_spGrid = std::make_shared<FakeGrid>(m_log);
    std::shared_ptr<FakeBrowser> m_spBrowser = std::make_shared<FakeBrowser>(m_log);
    std::shared_ptr<FakeDisplayChooser> m_spChooser = std::make_shared<FakeDisplayChooser>(m_log);
    std::shared_ptr<ScriptedAlertPresenter> m_spPresenter = std::make_shared<ScriptedAlertPresenter>(m_log);
    std::shared_ptr<FakeClassroomManagerWindow> m_spManagerWindow;
    std::function<void()> m_newClassroomTeacher;
    std::optional<double> m_storedDivider;
    std::optional<double> m_writtenDivider;
    std::unique_ptr<TeacherMainWindowController> m_upWindow;
};

// ---- toolbar, menus, status line and title -------------------------------

TEST_F(MainWindowTest, StartingAndStoppingDisableEveryItem) {
    Started();
    m_spGrid->nSelectedAll = m_spGrid->nSelectedConnected = 1;
    for (ClassroomState eState : {eStarting, eStopping}) {
        SCOPED_TRACE(eState);
        State(eState);
        for (int n = 0; n < static_cast<int>(ToolbarItemId::eUnknown); ++n)
            EXPECT_FALSE(W().toolbarItem(static_cast<ToolbarItemId>(n))->isEnabled()) << n;
        for (int n = 0; n < static_cast<int>(MenuItemId::eOther); ++n)
            EXPECT_FALSE(W().menuItem(static_cast<MenuItemId>(n))->isEnabled()) << n;
        EXPECT_FALSE(W().startClassMenuItem()->isEnabled());
    }
}

TEST_F(MainWindowTest, TheWindowShowsWhatTheRulesDecide) {
    enum class Sel { eNone, eOfflineOnly, eOneConnected, eTwo };
    struct RuleCase {
        const char* szName;
        ClassroomState eState;
        Sel eSelection;
        bool bDemo, bShowcase;
        // expected
        bool bDemoEnabled, bShowcaseEnabled, bDismissEnabled, bShutdownEnabled;
    };
    for (const RuleCase& c : {
             RuleCase{"stopped", eStopped, Sel::eNone, false, false, false, false, false, false},
             RuleCase{"started, none", eStarted, Sel::eNone, false, false, true, false, false, false},
             RuleCase{"offline only", eStarted, Sel::eOfflineOnly, false, false, false, false, true, false},
             RuleCase{"one connected", eStarted, Sel::eOneConnected, false, false, true, true, true, true},
             RuleCase{"two", eStarted, Sel::eTwo, false, false, true, false, true, true},
             RuleCase{"demo running", eStarted, Sel::eOneConnected, true, false, true, false, true, true},
             RuleCase{"showcase running", eStarted, Sel::eTwo, false, true, false, true, true, true},
         }) {
        SCOPED_TRACE(c.szName);
        Make();
        Open();
        m_spGrid->nStudents = 3;
        m_spGrid->nConnected = c.eState == eStarted ? 2 : 0;
        m_spGrid->nSelectedAll = c.eSelection == Sel::eNone ? 0 : c.eSelection == Sel::eTwo ? 2 : 1;
        m_spGrid->nSelectedConnected = c.eSelection == Sel::eOneConnected ? 1 : c.eSelection == Sel::eTwo ? 2 : 0;
        m_spHub->bFullScreenDemo = c.bDemo;
        m_spHub->bShowcase = c.bShowcase;
        State(c.eState);
        EXPECT_EQ(W().toolbarItem(ToolbarItemId::eDemo)->isEnabled(), c.bDemoEnabled);
        EXPECT_EQ(W().demoBtn()->isEnabled(), c.bDemoEnabled);
        EXPECT_EQ(W().demoBtn()->state(), c.bDemo);
        // a running demo shows the button's alternate image
        EXPECT_TRUE(ShowsImage(W().demoBtn()->icon(), c.bDemo          ? "demo_selected"
                                                      : c.bDemoEnabled ? "demo_active"
                                                                       : "demo_inactive"));
        EXPECT_EQ(W().toolbarItem(ToolbarItemId::eShowcase)->isEnabled(), c.bShowcaseEnabled);
        EXPECT_EQ(W().toolbarItem(ToolbarItemId::eShowcase)->isChecked(), c.bShowcase);
        EXPECT_EQ(W().menuItem(MenuItemId::eShowcase)->isEnabled(), c.bShowcaseEnabled);
        EXPECT_EQ(W().menuItem(MenuItemId::eDemoFullScreen)->isEnabled(), c.bDemoEnabled);
        EXPECT_EQ(W().menuItem(MenuItemId::eDemoFullScreen)->isChecked(), c.bDemo);
        EXPECT_EQ(W().toolbarItem(ToolbarItemId::eDismissUsers)->isEnabled(), c.bDismissEnabled);
        EXPECT_EQ(W().menuItem(MenuItemId::eShutdown)->isEnabled(), c.bShutdownEnabled);
        EXPECT_EQ(W().menuItem(MenuItemId::eWakeOnLAN)->isEnabled(), c.eState == eStarted);
    }
}

TEST_F(MainWindowTest, StartClassTextsAndFeatureImagesFollowTheState) {
    Open();
    State(eStopped);
    OrluneToolbarItem* pStart = W().toolbarItem(ToolbarItemId::eStartClass);
    EXPECT_EQ(pStart->text(), QStringLiteral("Start Class"));
    EXPECT_EQ(pStart->toolTip(), QStringLiteral("Start the classroom"));
    EXPECT_EQ(W().startClassMenuItem()->text(), QStringLiteral("Start Class"));
    EXPECT_TRUE(ShowsImage(W().toolbarItem(ToolbarItemId::eAttention)->icon(), "blank_screen_inactive"));

    m_spGrid->nConnected = 1;
    m_spHub->bAttention = true;
    State(eStarted);
    EXPECT_TRUE(pStart->isChecked());
    EXPECT_EQ(pStart->text(), QStringLiteral("Stop Class"));
    EXPECT_EQ(pStart->toolTip(), QStringLiteral("Stop the classroom"));
    EXPECT_EQ(W().startClassMenuItem()->text(), QStringLiteral("Stop Class"));
    OrluneToolbarItem* pAttention = W().toolbarItem(ToolbarItemId::eAttention);
    EXPECT_TRUE(ShowsImage(pAttention->icon(), "blank_screen_active"));
    EXPECT_TRUE(pAttention->isChecked());
    EXPECT_EQ(pAttention->toolTip(), QStringLiteral("Give the students their screens back"));
}

// A click flips a checkable item's check mark before its action runs; the
// window sets it back from what the action did. A start or a stop that has
// not happened (the hub has not carried it out yet) leaves Start Class as the
// classroom is.
TEST_F(MainWindowTest, AClickWhoseActionChangedNothingLeavesTheCheckMarkAsTheClassroomIs) {
    Open();
    State(eStopped);
    OrluneToolbarItem* pStart = W().toolbarItem(ToolbarItemId::eStartClass);
    auto* pButton = qobject_cast<QAbstractButton*>(W().toolbarButton(ToolbarItemId::eStartClass));
    ASSERT_NE(pButton, nullptr);
    pButton->click();
    const CallLog started = Take();
    EXPECT_NE(std::find(started.begin(), started.end(), "startClassroom C1"), started.end());
    EXPECT_FALSE(pStart->isChecked()) << "checked while the classroom has not started";
    EXPECT_FALSE(pButton->isChecked());
    EXPECT_EQ(pStart->text(), QStringLiteral("Start Class"));

    State(eStarted);
    ASSERT_TRUE(pStart->isChecked());
    pButton->click();
    const CallLog stopped = Take();
    EXPECT_NE(std::find(stopped.begin(), stopped.end(), "stopClassroom"), stopped.end());
    EXPECT_TRUE(pStart->isChecked()) << "unchecked while the classroom still runs";
    EXPECT_TRUE(pButton->isChecked());
    EXPECT_EQ(pStart->text(), QStringLiteral("Stop Class"));
}

TEST_F(MainWindowTest, QuitAndAboutAreThereInEveryClassroomState) {
    for (ClassroomState eState : {eStopped, eStarting, eStarted, eStopping}) {
        SCOPED_TRACE(static_cast<int>(eState));
        State(eState);
        W().validateMenus();
        ASSERT_TRUE(W().quitMenuItem()->isEnabled());
        EXPECT_EQ(W().quitMenuItem()->shortcut(), QKeySequence(QKeySequence::Quit));
        m_log.clear();
        W().quitMenuItem()->trigger();
        EXPECT_EQ(m_log, CallLog{"quit"});
        EXPECT_TRUE(W().aboutMenuItem()->isEnabled());
    }
    EXPECT_EQ(W().menuItem(MenuItemId::eClassroomNew)->shortcut(), QKeySequence(QKeySequence::New));
    EXPECT_EQ(W().helpMenuItem()->shortcut(), QKeySequence(QKeySequence::HelpContents));
}

TEST_F(MainWindowTest, AboutNamesTheProgramAndItsVersion) {
    ASSERT_EQ(W().aboutBox(), nullptr);
    W().aboutMenuItem()->trigger();
    auto* pBox = qobject_cast<QMessageBox*>(W().aboutBox());
    ASSERT_NE(pBox, nullptr);
    EXPECT_TRUE(pBox->isVisible());
    // modeless: the classroom's window stays usable beside it
    EXPECT_FALSE(pBox->isModal());
    EXPECT_EQ(pBox->text(), QStringLiteral("Orlune Teacher"));
    EXPECT_EQ(pBox->informativeText(), QStringLiteral("Version 3.1 (207)"));
    // Wide enough for the title the window manager draws beside the
    // window's icon and buttons, each about a line high.
    EXPECT_EQ(pBox->windowTitle(), QStringLiteral("About Orlune Teacher"));
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    EXPECT_GE(pBox->width(), title.horizontalAdvance(pBox->windowTitle()) + 4 * title.height())
        << "the title is cut in a box " << pBox->width() << " x " << pBox->height();
    // asked again, the one box comes up
    W().aboutMenuItem()->trigger();
    EXPECT_EQ(W().aboutBox(), pBox);
    pBox->close();
}

// The row of a tool button's label on which its letters stand, in toolbar
// coordinates: the lowest row below the picture where ink covers at least
// 40 % of the label's fullest row (a descender's few pixels do not count);
// a row inked nearly across the button is the edge of a pressed button's
// face, not text. -1 when the button shows no label.
int LabelBaseline(const QImage& toolbar, const QRect& button, QRgb background) {
    const auto IsInk = [&](QRgb pixel) { return qGray(background) - qGray(pixel) > 40; };
    const int nFirstRow = button.top() + CTeacherImages::kSize + 3;
    std::vector<int> counts;
    for (int y = nFirstRow; y <= button.bottom() && y < toolbar.height(); ++y) {
        int nInk = 0;
        for (int x = button.left(); x <= button.right(); ++x)
            nInk += IsInk(toolbar.pixel(x, y)) ? 1 : 0;
        counts.push_back(nInk * 10 > button.width() * 8 ? 0 : nInk);
    }
    const int nFullest = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    if (nFullest == 0)
        return -1;
    for (int i = static_cast<int>(counts.size()) - 1; i >= 0; --i) {
        if (counts[i] * 10 >= nFullest * 4)
            return nFirstRow + i;
    }
    return -1;
}

TEST_F(MainWindowTest, TheToolbarLabelsStandOnOneLine) {
    // Every face: nothing started (most buttons grey), and a started class
    // with a connected student selected.
    W().resize(1400, 700);
    W().show();
    for (const bool bStarted : {false, true}) {
        if (bStarted) {
            Started();
            m_spGrid->nSelectedConnected = 1;
            m_spGrid->nSelectedAll = 1;
            W().validateVisibleItems();
        }
        const QImage toolbar = W().toolbar()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (const QString strShots = qEnvironmentVariable("ORLUNE_SCREENSHOT_DIR"); !strShots.isEmpty())
            toolbar.save(strShots +
                         (bStarted ? QStringLiteral("/toolbar-started.png") : QStringLiteral("/toolbar.png")));
        const QRgb background = toolbar.pixel(toolbar.width() - 2, toolbar.height() / 2);
        std::vector<std::pair<std::string, int>> baselines;
        for (const ToolbarItemId eItem : {ToolbarItemId::eStartClass, ToolbarItemId::eDemo, ToolbarItemId::eShowcase,
                                          ToolbarItemId::eControl, ToolbarItemId::eLiveView, ToolbarItemId::eAttention,
                                          ToolbarItemId::eLockWeb, ToolbarItemId::eDismissUsers, ToolbarItemId::eStop,
                                          ToolbarItemId::eClassroomManager, ToolbarItemId::eAddStudents}) {
            QWidget* pButton = W().toolbarButton(eItem);
            ASSERT_NE(pButton, nullptr);
            if (!pButton->isVisible())
                continue;
            const QRect rect(pButton->mapTo(W().toolbar(), QPoint(0, 0)), pButton->size());
            const auto* pTool = qobject_cast<QToolButton*>(pButton);
            baselines.emplace_back(pTool ? pTool->text().toStdString() : std::string("?"),
                                   LabelBaseline(toolbar, rect, background));
        }
        ASSERT_GE(baselines.size(), 10u);
        for (const auto& [strLabel, nBaseline] : baselines) {
            EXPECT_GE(nBaseline, 0) << strLabel << " shows no label";
            EXPECT_NEAR(nBaseline, baselines.front().second, 1)
                << "\"" << strLabel << "\" stands on row " << nBaseline << ", \"" << baselines.front().first
                << "\" on row " << baselines.front().second << (bStarted ? " (started)" : "");
        }
    }
}

TEST_F(MainWindowTest, StatusLineAndTitle) {
    EXPECT_EQ(W().windowTitle(), QStringLiteral("Orlune Teacher"));
    m_spGrid->nStudents = 3;
    Open("C1", "Maths");
    EXPECT_EQ(W().windowTitle(), QStringLiteral("Maths  -  Orlune Teacher"));
    W().updateNumberOfStudentsTextField();
    // listed students, but the class has not started
    EXPECT_EQ(W().numberOfStudentsTextField()->text(), QStringLiteral("The class has not started"));
    State(eStarted);
    W().updateNumberOfStudentsTextField();
    EXPECT_EQ(W().numberOfStudentsTextField()->text(), QStringLiteral("No students connected"));
    m_spGrid->nConnected = 2;
    W().numberOfSelectedStudentsChanged(0);
    EXPECT_EQ(W().numberOfStudentsTextField()->text(), QStringLiteral("2 students connected"));
    m_spGrid->nSelectedConnected = m_spGrid->nSelectedAll = 1;
    W().numberOfSelectedStudentsChanged(1);
    EXPECT_EQ(W().numberOfStudentsTextField()->text(), QStringLiteral("1 of 2 students selected"));
    EXPECT_TRUE(W().toolbarItem(ToolbarItemId::eDismissUsers)->isEnabled());
    EXPECT_TRUE(ShowsImage(W().dismissUsersButton()->icon(), "dismiss_active"));
}

TEST_F(MainWindowTest, ASelectionChangeRevalidatesEveryItem) {
    Started();
    ASSERT_FALSE(W().toolbarItem(ToolbarItemId::eLiveView)->isEnabled());
    ASSERT_FALSE(W().toolbarItem(ToolbarItemId::eShowcase)->isEnabled());
    m_spGrid->nSelectedAll = m_spGrid->nSelectedConnected = 1;
    W().numberOfSelectedStudentsChanged(1);
    EXPECT_TRUE(W().toolbarItem(ToolbarItemId::eLiveView)->isEnabled());
    EXPECT_TRUE(W().toolbarItem(ToolbarItemId::eShowcase)->isEnabled());
    EXPECT_TRUE(ShowsImage(W().toolbarItem(ToolbarItemId::eShowcase)->icon(), "showcase_active"));
    EXPECT_TRUE(W().menuItem(MenuItemId::eLiveView)->isEnabled());
    EXPECT_TRUE(W().menuItem(MenuItemId::eShutdown)->isEnabled());

    m_spGrid->nSelectedAll = m_spGrid->nSelectedConnected = 0;
    W().numberOfSelectedStudentsChanged(0);
    EXPECT_FALSE(W().toolbarItem(ToolbarItemId::eLiveView)->isEnabled());
    EXPECT_FALSE(W().toolbarItem(ToolbarItemId::eShowcase)->isEnabled());
    EXPECT_FALSE(W().menuItem(MenuItemId::eShutdown)->isEnabled());

    // while the classroom starts or stops, a selection enables nothing
    State(eStopping);
    m_spGrid->nSelectedAll = m_spGrid->nSelectedConnected = 1;
    W().numberOfSelectedStudentsChanged(1);
    EXPECT_FALSE(W().toolbarItem(ToolbarItemId::eDismissUsers)->isEnabled());
    EXPECT_FALSE(W().toolbarItem(ToolbarItemId::eLiveView)->isEnabled());
}

TEST_F(MainWindowTest, TheStatusLineFollowsEveryStateChange) {
    Open();
    m_spGrid->nStudents = 3;
    W().onStartStopClass();
    State(eStarting);
    m_spGrid->nConnected = 2;
    State(eStarted);
    EXPECT_EQ(W().numberOfStudentsTextField()->text(), QStringLiteral("2 students connected"));

    W().onStartStopClass();
    m_spGrid->nConnected = 0;
    State(eStopping);
    State(eStopped);
    EXPECT_EQ(W().numberOfStudentsTextField()->text(), QStringLiteral("The class has not started"));
}

// ---- the demo ------------------------------------------------------------------

TEST_F(MainWindowTest, DemoWithADisplayOptionFollowsTheMatrix) {
    enum class Running { eNone, eFull, eWindowed };
    struct DemoCase {
        const char* szName;
        int nOption;
        Running eRunning;
        int nSource;
        CallLog expected;  // chooser answers 2 when asked; a running demo shows display 5
    };
    const std::vector<DemoCase> cases = {
        {"window, windowed running",
         1,
         Running::eWindowed,
         3,
         {"setDemoActive 0 1 5", "hit mainMenu stopDemo 'windowed' 5"}},
        {"window, full screen running",
         1,
         Running::eFull,
         3,
         {"setDemoActive 1 1 5", "hit mainMenu startDemo 'windowed' 5"}},
        {"window, none, scripting", 1, Running::eNone, 5, {"setDemoActive 1 1 3"}},
        {"window, none, toolbar",
         1,
         Running::eNone,
         2,
         {"chooser.ask", "setDemoActive 1 1 2", "hit mainToolbar startDemo 'windowed' 2"}},
        {"full, full running", 0, Running::eFull, 2, {"setDemoActive 0 0 5", "hit mainToolbar stopDemo '' 5"}},
        {"full, windowed running",
         0,
         Running::eWindowed,
         3,
         {"setDemoActive 1 0 5", "hit mainMenu startDemo 'fullScreen' 5"}},
        {"full, none, scripting", 0, Running::eNone, 5, {"setDemoActive 1 0 3"}},
        {"other option is full screen",
         7,
         Running::eNone,
         3,
         {"chooser.ask", "setDemoActive 1 0 2", "hit mainMenu startDemo 'fullScreen' 2"}},
    };
    for (const DemoCase& c : cases) {
        SCOPED_TRACE(c.szName);
        Started();
        m_spChooser->nSelected = 7;
        m_spHub->bFullScreenDemo = m_spHub->bWindowedDemo = false;
        if (c.eRunning != Running::eNone) {
            W().ToggleDemoFeatureWithDisplayOption(c.eRunning == Running::eFull ? 0 : 1, ActionSourceScripting,
                                                   QStringLiteral("5"));
            m_log.clear();
        }
        m_spHub->bFullScreenDemo = c.eRunning == Running::eFull;
        m_spHub->bWindowedDemo = c.eRunning == Running::eWindowed;
        W().ToggleDemoFeatureWithDisplayOption(c.nOption, c.nSource, QStringLiteral("3"));
        if (m_spChooser->pending) {
            std::exchange(m_spChooser->pending, nullptr)(2);
        }
        EXPECT_EQ(Take(), c.expected);
    }
}

TEST_F(MainWindowTest, DemoDoesNothingUnlessStarted) {
    for (ClassroomState eState : {eStarting, eStopped, eStopping}) {
        Open();
        State(eState);
        m_log.clear();
        W().ToggleDemoFeatureWithDisplayOption(0, 3, QString());
        W().ToggleDemoFeature(2);
        W().HIDKeyInput(104);
        W().ToggleShowcaseFeature(2);
        EXPECT_EQ(Take(), CallLog{}) << eState;
    }
}

TEST_F(MainWindowTest, DemoToggleFromEachSource) {
    Started();
    // the keypad starts full screen on the main display without asking
    W().ToggleDemoFeature(ActionSourceKestrum);
    EXPECT_EQ(Take(), (CallLog{"setDemoActive 1 0 0", "hit kestrum startDemo 'fullScreen' 0"}));
    // the toolbar asks; closing the chooser starts nothing
    W().ToggleDemoFeature(ActionSourceMainToolbar);
    EXPECT_EQ(Take(), CallLog{"chooser.ask"});
    m_spChooser->pending = nullptr;
    // a running demo stops with its own display's index as value (the
    // keypad's 0), not what the chooser last kept
    m_spHub->bWindowedDemo = true;
    m_spChooser->nSelected = 1;
    W().ToggleDemoFeature(ActionSourceMainToolbar);
    EXPECT_EQ(Take(), (CallLog{"setDemoActive 0 0 0", "hit mainToolbar stopDemo '' 0"}));
}

// A demo started from the toolbar on display 2, then one from the keypad or
// a script on display 0: the switch and the stop go on with display 0.
TEST_F(MainWindowTest, TheRunningDemosDisplayIsKeptWhateverStartedIt) {
    Started();
    W().ToggleDemoFeature(ActionSourceMainToolbar);
    std::exchange(m_spChooser->pending, nullptr)(2);
    m_spChooser->nSelected = 2;
    m_spHub->bFullScreenDemo = true;
    W().ToggleDemoFeature(ActionSourceMainToolbar);
    m_spHub->bFullScreenDemo = false;
    m_log.clear();
    for (const bool bKeypad : {true, false}) {
        SCOPED_TRACE(bKeypad ? "keypad" : "script");
        if (bKeypad)
            W().ToggleDemoFeature(ActionSourceKestrum);
        else
            W().ToggleDemoFeatureWithDisplayOption(0, ActionSourceScripting, QStringLiteral("0"));
        m_spHub->bFullScreenDemo = true;
        m_log.clear();
        W().ToggleDemoFeatureWithDisplayOption(1, ActionSourceMainMenu, QString());
        EXPECT_EQ(Take(), (CallLog{"setDemoActive 1 1 0", "hit mainMenu startDemo 'windowed' 0"}));
        m_spHub->bFullScreenDemo = false;
        m_spHub->bWindowedDemo = true;
        W().ToggleDemoFeatureWithDisplayOption(1, ActionSourceMainMenu, QString());
        EXPECT_EQ(Take(), (CallLog{"setDemoActive 0 1 0", "hit mainMenu stopDemo 'windowed' 0"}));
        m_spHub->bWindowedDemo = false;
    }
}

TEST_F(MainWindowTest, DemoMenuItemsPickTheirSourceBySender) {
    Started();
    m_spHub->bFullScreenDemo = true;
    W().menuItem(MenuItemId::eDemoFullScreen)->setEnabled(true);
    W().menuItem(MenuItemId::eDemoFullScreen)->trigger();
    W().onDemoFullScreenMenuItem(W().menuItem(MenuItemId::eDemoPopUpFullScreen));
    COrluneLogCapture capture;
    W().onDemoFullScreenMenuItem(nullptr);
    EXPECT_EQ(Take(), (CallLog{"setDemoActive 0 0 0", "hit mainMenu stopDemo '' 0", "setDemoActive 0 0 0",
                               "hit mainToolbar stopDemo '' 0", "setDemoActive 0 0 0"}));
    EXPECT_EQ(capture.Count("ERROR",
                            "TeacherMainWindowController recordHitEvent the action source0 is not an "
                            "analytics category"),
              1u);
}

// ---- other toggles -------------------------------------------------------------

TEST_F(MainWindowTest, FeatureTogglesNegateTheHubAndRecordTheirHit) {
    struct ToggleCase {
        const char* szName;
        std::function<void(TeacherMainWindowController&)> toggle;
        bool FakeHub::*pRunning;
        const char* szCall;
        const char* szAction;
    };
    const std::vector<ToggleCase> cases = {
        {"showcase", [](auto& w) { w.onShowcase(); }, &FakeHub::bShowcase, "setShowcaseActive", "Showcase"},
        {"live view", [](auto& w) { w.onLiveViewMenuItem(); }, &FakeHub::bLiveView, "setLiveViewActive", "LiveView"},
        {"attention", [](auto& w) { w.onAttention(); }, &FakeHub::bAttention, "setBlankScreenActive", "Attention"},
        {"lock web", [](auto& w) { w.onLockWebMenuItem(); }, &FakeHub::bLockWeb, "setBlockWebActive", "LockWeb"},
    };
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(c.szName);
        Started();
        for (bool bRunning : {false, true}) {
            (*m_spHub).*c.pRunning = bRunning;
            c.toggle(W());
            const CallLog log = Take();
            ASSERT_EQ(log.size(), 2u);
            EXPECT_EQ(log[0], std::string(c.szCall) + " " + std::to_string(!bRunning));
            EXPECT_NE(log[1].find(std::string(bRunning ? "stop" : "start") + c.szAction + " '' 0"), std::string::npos)
                << log[1];
        }
    }
    Started();
    W().onStop();
    EXPECT_EQ(Take(), (CallLog{"stop", "hit mainToolbar stopAll '' 0"}));
}

// ---- dismissal and power commands --------------------------------------------

TEST_F(MainWindowTest, ToolbarDismissRemovesTeacherAddedStudentsOnlyAfterConfirmation) {
    Started();
    std::vector<QString> left;
    auto token = m_spCenter->addObserver(tn::kStudentLeave, W().window(), [&](const COrluneNotification& n) {
        left.push_back(n.mapInfo.value("StudentID").toString());
    });
    m_spGrid->selectedAddedByTeacher = {StudentEntry("T1", true), StudentEntry("T2", true)};
    m_spPresenter->answers = {1};
    W().onDismissUsers();
    EXPECT_EQ(Take(), (CallLog{"hit mainToolbar dismissStudents '' 0", "alert 2", "grid.remove T1 0",
                               "removeStudentFromClassroom C1 T1 1", "grid.remove T2 0",
                               "removeStudentFromClassroom C1 T2 1", "hit mainToolbar dismissStudents '' 2"}));
    EXPECT_EQ(left, (std::vector<QString>{"T1", "T2"}));
    EXPECT_NE(m_spPresenter->messages.back().indexOf(QStringLiteral("2")), -1);

    // cancelled: the self-joined student still goes for now, the others stay
    left.clear();
    m_spGrid->selectedSelfJoined = {StudentEntry("S1", false)};
    m_spPresenter->answers = {0};
    W().onDismissUsers();
    EXPECT_EQ(Take(), (CallLog{"grid.remove S1 1", "removeStudentFromClassroom C1 S1 4",
                               "hit mainToolbar dismissStudents '' 1", "alert 2"}));
    EXPECT_EQ(left, std::vector<QString>{"S1"});
}

TEST_F(MainWindowTest, TemporaryDismissalAsksNothing) {
    Started();
    m_spGrid->selectedSelfJoined = {StudentEntry("S1", false), StudentEntry("S2", false)};
    W().onDismissUsersMenuItem();
    EXPECT_EQ(Take(), (CallLog{"grid.remove S1 1", "removeStudentFromClassroom C1 S1 4", "grid.remove S2 1",
                               "removeStudentFromClassroom C1 S2 4", "hit mainMenu dismissStudents '' 2"}));
    EXPECT_TRUE(m_spPresenter->messages.empty());
}

TEST_F(MainWindowTest, DismissalWithoutAHubLogsAndDoesNothing) {
    Started();
    W().setClassroomManagerDelegate(nullptr);
    m_spGrid->selectedSelfJoined = {StudentEntry("S1", false)};
    m_spGrid->selectedAddedByTeacher = {StudentEntry("T1", true)};
    COrluneLogCapture capture;
    W().TemporarilyDismissStudents(m_spGrid->selectedSelfJoined, 3);
    EXPECT_FALSE(W().PermanentlyRemoveStudents(m_spGrid->selectedAddedByTeacher, 3));
    EXPECT_EQ(Take(), CallLog{});
    EXPECT_EQ(capture.Count("ERROR",
                            "TeacherMainWindowController - TemporarilyDismissStudents invalid delegate or "
                            "selector (dismissStudent)"),
              1u);
    EXPECT_EQ(capture.Count("ERROR",
                            "TeacherMainWindowController - PermanentlyRemoveStudents invalid delegate or "
                            "selector (removeStudentFromClassroom)"),
              1u);
}

TEST_F(MainWindowTest, PowerCommandsRunOnlyWhenConfirmed) {
    struct PowerCase {
        void (TeacherMainWindowController::*action)();
        const char* szCall;
    };
    for (const PowerCase& c : {PowerCase{&TeacherMainWindowController::onComputerShutdown, "computerShutdown"},
                               PowerCase{&TeacherMainWindowController::onComputerRestart, "computerRestart"},
                               PowerCase{&TeacherMainWindowController::onComputerLogOff, "computerLogOff"}}) {
        SCOPED_TRACE(c.szCall);
        Started();
        m_spPresenter->answers = {0};
        (W().*c.action)();
        EXPECT_EQ(Take(), CallLog{"alert 2"});
        m_spPresenter->answers = {-1};
        (W().*c.action)();
        EXPECT_EQ(Take(), CallLog{"alert 2"});
        m_spPresenter->answers = {1};
        (W().*c.action)();
        EXPECT_EQ(Take(), (CallLog{"alert 2", c.szCall, "hit mainMenu " + std::string(c.szCall) + " '' 0"}));
    }
    W().onWakeOnLAN();
    EXPECT_EQ(Take(), (CallLog{"wakeOnLAN", "hit mainMenu wakeOnLAN '' 0"}));
}

// ---- opening and starting -----------------------------------------------------

TEST_F(MainWindowTest, StartClassOpensTheCurrentOrDefaultClassroomFirst) {
    m_spHub->known = {"C1", "D1"};
    W().setCurrentClassroomId("C1");
    W().onStartStopClass();
    EXPECT_EQ(Take(), (CallLog{"hit mainToolbar startClass '' 0", "openClassroom C1 0", "startClassroom C1",
                               "setThumbnailSize 160 90"}));

    Make();
    m_spHub->strDefault = "D1";
    W().onStartStopClass();
    EXPECT_EQ(W().getCurrentClassroomId(), QStringLiteral("D1"));
    EXPECT_EQ(Take(), (CallLog{"hit mainToolbar startClass '' 0", "openClassroom D1 0", "startClassroom D1",
                               "setThumbnailSize 160 90"}));
}

TEST_F(MainWindowTest, WithoutADefaultTheClassroomManagerShows) {
    m_spHub->list = {QVariantMap{{"ClassroomGUID", "C9"}}};
    W().openClassroom();
    EXPECT_EQ(Take(), (CallLog{"manager.setDelegate", "manager.showWindow", "manager.front"}));
    EXPECT_FALSE(W().toolbarItem(ToolbarItemId::eStartClass)->isChecked());
}

TEST_F(MainWindowTest, WithNoClassroomsTheNewClassroomWindowRunsFirst) {
    // the teacher makes a default classroom there: it opens
    m_newClassroomTeacher = [this] {
        m_spHub->known.insert("N1");
        m_spHub->strDefault = "N1";
    };
    Make();
    W().openClassroom();
    EXPECT_EQ(Take(), (CallLog{"newClassroom.runModal", "openClassroom N1 0"}));

    // the teacher closes it: the classroom manager shows
    m_newClassroomTeacher = nullptr;
    m_spHub->known.clear();
    m_spHub->strDefault = QString();
    Make();
    W().openClassroom();
    EXPECT_EQ(Take(), (CallLog{"newClassroom.runModal", "manager.setDelegate", "manager.showWindow", "manager.front"}));
}

// The application quits while the first classroom is asked for: the main
// window closes and the hub lets its core go; once the new-classroom window
// has ended, the window asks the hub for nothing more (each question would
// be an ERROR "null classroom manager").
TEST_F(MainWindowTest, AQuitWhileTheNewClassroomWindowRunsAsksTheHubNothingMore) {
    m_newClassroomTeacher = [this] { W().close(); };
    Make();
    W().openClassroom();
    EXPECT_EQ(Take(), (CallLog{"newClassroom.runModal"}));
}

TEST_F(MainWindowTest, OpeningWithoutAHubLogs) {
    W().setClassroomManagerDelegate(nullptr);
    COrluneLogCapture capture;
    W().openClassroom();
    W().setClassroomActionsDelegate(nullptr);
    W().setCurrentClassroomId("C1");
    W().startClassroom();
    EXPECT_EQ(capture.Count("ERROR",
                            "TeacherMainWindowController: openClassroom - invalid "
                            "m_pClassroomManagerDelegate"),
              1u);
    EXPECT_EQ(capture.Count("ERROR", "TeacherMainWindowController onStartClass - m_pClassroomActionsDelegate is null"),
              1u);
}

TEST_F(MainWindowTest, StopClassClearsTheGrid) {
    Started();
    W().onStartStopClass();
    // The selection goes before the stop takes self-joined students away.
    EXPECT_EQ(Take(), (CallLog{"hit mainToolbar stopClass '' 0", "grid.clearSelection", "stopClassroom",
                               "grid.resetStandartStudents", "grid.removeAll 1"}));
}

// ---- notifications ---------------------------------------------------------------

TEST_F(MainWindowTest, NotificationsUpdateTheMirror) {
    W().displayClassroomManager(ActionSourceMainMenu);
    m_log.clear();
    Open("C1", "Maths");
    EXPECT_TRUE(W().isClassroomOpen());
    EXPECT_EQ(Take(), (CallLog{"grid.removeAll 0", "manager.setCurrentClassroom C1 1 0",
                               "manager.setCurrentClassroom C1 1 0"}));
    State(eStarted);
    EXPECT_TRUE(W().IsClassroomStarted());
    EXPECT_EQ(Take(), CallLog{"manager.setCurrentClassroom C1 1 1"});

    m_spCenter->post(tn::kClassroomUpdated, nullptr, {{tn::kClassroomGUID, "C2"}, {tn::kClassroomName, "Art"}});
    EXPECT_EQ(W().windowTitle(), QStringLiteral("Maths  -  Orlune Teacher"));
    m_spCenter->post(tn::kClassroomUpdated, nullptr, {{tn::kClassroomGUID, "C1"}, {tn::kClassroomName, "Music"}});
    EXPECT_EQ(W().windowTitle(), QStringLiteral("Music  -  Orlune Teacher"));

    m_spCenter->post(tn::kStartClassroom, nullptr, {{tn::kClassroomGUID, "C3"}, {tn::kClassroomName, "Latin"}});
    EXPECT_EQ(W().getCurrentClassroomId(), QStringLiteral("C3"));
    EXPECT_EQ(W().windowTitle(), QStringLiteral("Latin  -  Orlune Teacher"));
}

TEST_F(MainWindowTest, StudentSelectionReachesTheHubOnlyWhenStarted) {
    const auto select = [this](bool bWithId) {
        QVariantMap info{{"Selection", true}};
        if (bWithId)
            info.insert("StudentID", "S7");
        m_spCenter->post(QStringLiteral("NotificationStudentSelected"), nullptr, info);
    };
    Open();
    m_log.clear();
    select(true);
    EXPECT_EQ(Take(), CallLog{});
    State(eStarted);
    m_log.clear();
    select(false);
    EXPECT_EQ(Take(), CallLog{});
    select(true);
    EXPECT_EQ(Take(), CallLog{"setStudentIsSelected 1 S7 C1"});
    W().setClassroomActionsDelegate(nullptr);
    COrluneLogCapture capture;
    select(true);
    EXPECT_EQ(capture.Count("ERROR",
                            "TeacherMainWindowController notificationStudentSelected - invalid "
                            "TeacherClassroomActionsDelegate"),
              1u);
}

// ---- keypad and hits -----------------------------------------------------------

TEST_F(MainWindowTest, KeypadKeysMapToActions) {
    struct KeyCase {
        int nKey;
        const char* szLine;
        CallLog expected;
    };
    const std::vector<KeyCase> cases = {
        {104, "Demo", {"setDemoActive 1 0 0", "hit kestrum startDemo 'fullScreen' 0"}},
        {105, "Stop", {"stop", "hit kestrum stopAll '' 0"}},
        {107, "Lock Web", {"setBlockWebActive 1", "hit kestrum startLockWeb '' 0"}},
        {112, "Blank", {"setBlankScreenActive 1", "hit kestrum startAttention '' 0"}},
        {114, "My Classroom", {"hit kestrum activateApp '' 0"}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.nKey);
        Started();
        COrluneLogCapture capture;
        W().HIDKeyInput(c.nKey);
        EXPECT_EQ(Take(), c.expected);
        EXPECT_EQ(capture.Count("INFO", std::string("TeacherMainWindowController: HIDKeyInputBlock - ") + c.szLine),
                  1u);
    }
    std::vector<std::string> lines;
    SetSystemLogSinkForTesting([&](const std::string& s) { lines.push_back(s); });
    for (int nKey : {106, 0, 113, 115})
        W().HIDKeyInput(nKey);
    SetSystemLogSinkForTesting(nullptr);
    EXPECT_EQ(Take(), CallLog{});
    EXPECT_EQ(lines, std::vector<std::string>(4, "unknown HID value"));
}

TEST_F(MainWindowTest, SourcesMapToCategories) {
    COrluneLogCapture capture;
    for (int nSource = 0; nSource <= 7; ++nSource)
        W().recordHitEvent(nSource, QStringLiteral("a"), QStringLiteral("l"), 9);
    EXPECT_EQ(Take(), (CallLog{"hit mainToolbar a 'l' 9", "hit mainMenu a 'l' 9", "hit modelessAlert a 'l' 9",
                               "hit kestrum a 'l' 9"}));
    for (int nSource : {0, 5, 7})
        EXPECT_EQ(capture.Count("ERROR", "TeacherMainWindowController recordHitEvent the action source" +
                                             std::to_string(nSource) + " is not an analytics category"),
                  1u);
    EXPECT_EQ(capture.CountContaining("ERROR", "recordHitEvent"), 3u);
}

// ---- sidebar, layout and zoom -------------------------------------------------

TEST_F(MainWindowTest, TheSidebarTogglesWithDiscoveryAndHits) {
    // first time main: laid out closed, no hit
    W().windowDidBecomeMain();
    EXPECT_FALSE(W().isAddStudentsActive());
    EXPECT_EQ(Take(), (CallLog{"browser.clearSelection", "stopNetworkDiscovery", "browser.clear", "browser.update"}));
    EXPECT_EQ(W().dividerPosition(), 250);
    W().windowDidBecomeMain();
    EXPECT_EQ(Take(), CallLog{});

    W().onAddStudentsMenu();
    EXPECT_TRUE(W().isAddStudentsActive());
    EXPECT_FALSE(W().splitView()->shouldHideDivider());
    EXPECT_FALSE(W().sidebarView()->isHidden());
    EXPECT_EQ(Take(), (CallLog{"hit mainMenu openAddStudents '' 0", "startNetworkDiscovery", "browser.update"}));
    W().onAddStudents();
    EXPECT_TRUE(W().sidebarView()->isHidden());
    EXPECT_EQ(Take(), (CallLog{"browser.clearSelection", "hit mainToolbar closeAddStudents '' 0",
                               "stopNetworkDiscovery", "browser.clear", "browser.update"}));
}

TEST_F(MainWindowTest, TheDividerPositionIsStoredAndRestored) {
    EXPECT_DOUBLE_EQ(W().dividerPosition(), W().width() / 3.0);
    m_storedDivider = 321;
    Make();
    EXPECT_DOUBLE_EQ(W().dividerPosition(), 321);
    W().windowWillClose();
    EXPECT_EQ(m_writtenDivider, 321);
    W().onAddStudents();
    m_spBrowser->dWidth = 333;
    W().close();
    EXPECT_EQ(m_writtenDivider, 333);
}

TEST_F(MainWindowTest, SplitResizeKeepsTheGridWideEnoughAndGivesTheSidebarBack) {
    using Layout = TeacherMainWindowController::CSplitLayout;
    constexpr double kGridMin = 300;
    // sidebar 200, grid 500 in a split of 700
    Layout layout{200, 500, false, 0};
    layout = TeacherMainWindowController::ResizeSplit(layout, 700, 600, kGridMin);
    EXPECT_EQ((std::pair{layout.dSidebarWidth, layout.dGridWidth}), (std::pair{200.0, 400.0}));
    // below the grid's minimum the sidebar gives way, and its width is kept
    layout = TeacherMainWindowController::ResizeSplit(layout, 600, 450, kGridMin);
    EXPECT_EQ((std::pair{layout.dSidebarWidth, layout.dGridWidth}), (std::pair{150.0, 300.0}));
    EXPECT_TRUE(layout.bShouldRestoreSidebarWidth);
    EXPECT_EQ(layout.dSavedSidebarWidth, 200);
    layout = TeacherMainWindowController::ResizeSplit(layout, 450, 400, kGridMin);
    EXPECT_EQ(layout.dSidebarWidth, 100);
    EXPECT_EQ(layout.dSavedSidebarWidth, 200);  // the first saved width stays
    // growing gives the sidebar its width back first
    layout = TeacherMainWindowController::ResizeSplit(layout, 400, 460, kGridMin);
    EXPECT_EQ((std::pair{layout.dSidebarWidth, layout.dGridWidth}), (std::pair{160.0, 300.0}));
    layout = TeacherMainWindowController::ResizeSplit(layout, 460, 560, kGridMin);
    EXPECT_EQ((std::pair{layout.dSidebarWidth, layout.dGridWidth}), (std::pair{200.0, 360.0}));
    EXPECT_FALSE(layout.bShouldRestoreSidebarWidth);
}

TEST_F(MainWindowTest, TheDividerStaysBetweenTheBrowserAndGridMinimums) {
    // browser minimum 180, grid minimum 300, divider hidden (no thickness)
    EXPECT_EQ(W().constrainMinCoordinate(10), 180);
    EXPECT_EQ(W().constrainMinCoordinate(190), 190);
    const double dWidth = W().width();
    EXPECT_EQ(W().constrainMaxCoordinate(dWidth - 400), dWidth - 400);
    EXPECT_EQ(W().constrainMaxCoordinate(dWidth - 200), dWidth - 300);
}

TEST_F(MainWindowTest, ADividerDragStopsTheSidebarComingBack) {
    W().onAddStudents();
    W().splitView()->resize(700, 400);
    W().splitView()->setSizes({200, 500 - W().splitView()->handleWidth()});
    const int nHandle = W().splitView()->handleWidth();
    W().splitView()->resize(450, 400);
    W().resizeSubviewsWithOldSize(700);
    EXPECT_EQ(W().splitView()->sizes()[1], 300);
    const int nNarrowSidebar = W().splitView()->sizes()[0];
    EXPECT_LT(nNarrowSidebar, 200);
    W().constrainSplitPosition(nNarrowSidebar);
    W().splitView()->resize(800, 400);
    W().resizeSubviewsWithOldSize(450);
    // the grid takes all of the growth
    EXPECT_EQ(W().splitView()->sizes()[0], nNarrowSidebar);
    EXPECT_EQ(W().splitView()->sizes()[1], 800 - nHandle - nNarrowSidebar);
}

TEST_F(MainWindowTest, ZoomOutsideOneToThreeIsLevelZero) {
    m_spHub->nZoomLevel = 2;
    W().updateControlsFromPreferences();
    EXPECT_EQ(W().zoomSlider()->value(), 2);
    EXPECT_EQ(W().getStudentThumbnailZoomLevel(), 2);
    W().zoomSlider()->setRange(-1, 4);
    m_log.clear();
    W().zoomSlider()->setValue(4);
    EXPECT_EQ(W().getStudentThumbnailZoomLevel(), 0);
    EXPECT_EQ(Take(), (CallLog{"grid.changeStudentItemPrototype", "setThumbnailZoomLevel 0"}));
    W().zoomSlider()->setValue(3);
    EXPECT_EQ(Take(), (CallLog{"grid.changeStudentItemPrototype", "setThumbnailZoomLevel 3"}));
    W().zoomSlider()->setValue(-1);
    EXPECT_EQ(W().getStudentThumbnailZoomLevel(), 0);
    // the same level again changes nothing
    W().zoomSlider()->setValue(0);
    EXPECT_EQ(Take(), (CallLog{"grid.changeStudentItemPrototype", "setThumbnailZoomLevel 0"}));
}

// ---- the empty-classroom alert ------------------------------------------------

TEST_F(MainWindowTest, TheEmptyClassroomAlertComesAndGoes) {
    Open();
    m_spCenter->post(tn::kOpenClassroomDone, nullptr);
    ASSERT_TRUE(W().modelessAlert());
    EXPECT_TRUE(W().modelessAlert()->isShown());
    EXPECT_EQ(W().modelessAlert()->view()->parentWidget(), W().contentView());

    // the sidebar opened and closed: the window closes it, and it comes back
    W().onAddStudents();
    EXPECT_FALSE(W().modelessAlert());
    EXPECT_FALSE(W().isEmptyClassroomAlertClosedByUser());
    W().onAddStudents();
    ASSERT_TRUE(W().modelessAlert());

    // the teacher closes it: it stays away
    W().modelessAlert()->secondButton()->click();
    EXPECT_FALSE(W().modelessAlert());
    EXPECT_TRUE(W().isEmptyClassroomAlertClosedByUser());
    W().numberOfStudentstChanged(true);
    EXPECT_FALSE(W().modelessAlert());
}

TEST_F(MainWindowTest, TheEmptyClassroomAlertShowsWheneverTheGridIsEmpty) {
    // Each case opens a classroom with the students the grid lists, then
    // lives through the steps; the strip shows, or not, after the last.
    enum Step { eJoin, eLeave, eStart, eStop, eOpenAnother };
    struct Case {
        const char* szName;
        unsigned nListed;
        std::vector<Step> steps;
        bool bShown;
    };
    const std::vector<Case> cases = {
        {"a new classroom", 0, {}, true},
        {"a new classroom, started", 0, {eStart}, true},
        {"a new classroom, started and stopped", 0, {eStart, eStop}, true},
        {"a classroom with students", 2, {}, false},
        {"a classroom with students, stopped", 2, {eStart, eStop}, false},
        {"a guest joined", 0, {eStart, eJoin}, false},
        // The last student gone, the classroom is empty again.
        {"the guest was dismissed or left", 0, {eStart, eJoin, eLeave}, true},
        {"the class stopped after a guest", 0, {eStart, eJoin, eStop, eLeave}, true},
        {"one of two guests left", 0, {eStart, eJoin, eJoin, eLeave}, false},
        {"a guest left, then another classroom opened", 0, {eStart, eJoin, eLeave, eStop, eOpenAnother}, true},
    };
    for (const Case& c : cases) {
        Make();
        Open();
        m_spGrid->nStudents = c.nListed;
        m_spCenter->post(tn::kOpenClassroomDone, nullptr);
        for (const Step eStep : c.steps) {
            switch (eStep) {
                case eJoin:
                    ++m_spGrid->nStudents;
                    W().numberOfStudentstChanged(false);
                    break;
                case eLeave:
                    --m_spGrid->nStudents;
                    W().numberOfStudentstChanged(true);
                    break;
                case eStart:
                    State(eStarted);
                    break;
                case eStop:
                    State(eStopped);
                    break;
                case eOpenAnother:
                    Open("C2", "Art");
                    m_spCenter->post(tn::kOpenClassroomDone, nullptr);
                    break;
            }
        }
        const bool bShown = W().modelessAlert() && W().modelessAlert()->isShown() &&
                            W().modelessAlert()->getAlertString().contains(QStringLiteral("no students yet"));
        EXPECT_EQ(bShown, c.bShown) << c.szName;
    }
}

TEST_F(MainWindowTest, TheAlertsActionOpensTheSidebar) {
    Open();
    m_spCenter->post(tn::kOpenClassroomDone, nullptr);
    ASSERT_TRUE(W().modelessAlert());
    m_log.clear();
    W().modelessAlert()->firstButton()->click();
    EXPECT_TRUE(W().isAddStudentsActive());
    EXPECT_FALSE(W().modelessAlert());
    EXPECT_TRUE(W().isEmptyClassroomAlertClosedByUser());
    const CallLog log = Take();
    EXPECT_NE(std::find(log.begin(), log.end(), "hit modelessAlert openAddStudents '' 0"), log.end());
}

TEST_F(MainWindowTest, NoAlertWhileTheSidebarShowsOrStudentsAreListed) {
    Open();
    m_spGrid->nStudents = 2;
    m_spCenter->post(tn::kOpenClassroomDone, nullptr);
    EXPECT_FALSE(W().modelessAlert());
    // A classroom without students, the sidebar opened and closed.
    m_spGrid->nStudents = 0;
    Open("C2", "Art");
    m_spCenter->post(tn::kOpenClassroomDone, nullptr);
    EXPECT_TRUE(W().modelessAlert());
    W().onAddStudents();
    EXPECT_FALSE(W().modelessAlert());
    W().onAddStudents();
    EXPECT_TRUE(W().modelessAlert());
}

TEST_F(MainWindowTest, MachinesToFilterOutIncludeTheTeacher) {
    m_spGrid->names = {"a", "b"};
    EXPECT_EQ(W().getMachineNamesToFilterOut(), (QStringList{"a", "b"}));
    m_spHub->strTeacherName = "teacher";
    EXPECT_EQ(W().getMachineNamesToFilterOut(), (QStringList{"a", "b", "teacher"}));
    EXPECT_EQ(W().getClassroomStudentsCount(), 7u);
    EXPECT_TRUE(W().canDisplayZoomWindow());
    W().onAddStudents();
    EXPECT_FALSE(W().canDisplayZoomWindow());
}

}  // namespace
