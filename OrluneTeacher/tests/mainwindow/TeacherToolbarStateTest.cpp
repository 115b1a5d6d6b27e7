#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "IOrluneEntityInfo.h"
#include "OrlunePopUpButton.h"
#include "OrluneSavedEnvironment.h"
#include "OrluneTempFolderTest.h"
#include "OrluneToolbarItem.h"
#include "hub/FakeTeacherCore.h"
#include "hub/TeacherClassroomManager.h"
#include "hub/TeacherNotifications.h"
#include "liveview/TeacherLiveViewManager.h"
#include "mainwindow/FakeMainWindowNeighbours.h"
#include "mainwindow/TeacherMainWindowController.h"
#include "scripting/TeacherScriptController.h"
#include "scripting/TeacherScriptingCommands.h"

using namespace orlune;
using namespace orlune::test;

namespace {

// The real main window, hub (over the scripted core and its real features),
// live-view windows and script controller, in a started classroom with one
// connected student, selected in the grid.
class ToolbarStateTest : public COrluneTempFolderTest {
protected:
    void SetUp() override {
        COrluneTempFolderTest::SetUp();
        m_environment.Save({"XDG_DATA_HOME"});
        ::setenv("XDG_DATA_HOME", PathOf("data").c_str(), 1);

        m_spHub = TeacherClassroomManager::Create(m_core.Dependencies(PathOf("prefs.plist")));
        std::weak_ptr<TeacherClassroomManager> wpHub = m_spHub;
        TeacherLiveViewManager::CDependencies liveView;
        liveView.spCenter = m_core.spCenter;
        liveView.selectedMcsIds = [this] { return m_vecSelectedMcsIds; };
        liveView.turnOff = [wpHub] {
            if (const auto spHub = wpHub.lock())
                spHub->setLiveViewActive(false);
        };
        liveView.validateVisibleItems = [this] {
            if (m_upWindow)
                m_upWindow->validateVisibleItems();
        };
        m_spLiveView = TeacherLiveViewManager::Create(std::move(liveView));
        m_spHub->setLiveViewWindows(m_spLiveView);

        TeacherMainWindowController::CDependencies deps;
        deps.spCenter = m_core.spCenter;
        deps.spGrid = m_spGrid;
        deps.spBrowser = std::make_shared<FakeBrowser>(m_log);
        deps.spDisplayChooser = m_spChooser;
        deps.spAlertPresenter = std::make_shared<ScriptedAlertPresenter>(m_log);
        m_upWindow = std::make_unique<TeacherMainWindowController>(std::move(deps));
        m_upWindow->setClassroomActionsDelegate(m_spHub);
        m_upWindow->setClassroomManagerDelegate(m_spHub);
        m_upScript = std::make_unique<TeacherScriptController>([] { return 1; });
        m_upScript->setClassroomActionsDelegate(m_spHub);
        m_upScript->setClassroomManagerDelegate(m_spHub);
        m_upScript->setMainWindowController(m_upWindow.get());

        const QString strId = m_spHub->newClassroom(QStringLiteral("Room"), false, {}, {}, false, false, false);
        QVariantMap mapStudent{{QStringLiteral("StudentName"), QStringLiteral("pc-1")},
                               {QStringLiteral("StudentIP"), 0x0100007F}};
        ASSERT_TRUE(m_spHub->addStudentToClassroom(strId, mapStudent));
        m_spHub->getClassroom(strId)->GetUser(mapStudent.value(QStringLiteral("StudentID")).toString().toStdString(),
                                              m_spStudent);
        ASSERT_TRUE(m_spStudent);
        m_spStudent->SetConnected(true);
        ASSERT_TRUE(m_spHub->saveClassroomToStorage(strId));
        m_spHub->openClassroom(strId, false);
        m_spHub->startClassroom(strId);
        m_spHub->onStatusChanged(eStarted);
        Select(true);
        ASSERT_TRUE(m_upWindow->IsClassroomStarted());
    }
    void TearDown() override {
        m_upScript.reset();
        m_upWindow.reset();
        m_spHub->uninit();
        m_spHub.reset();
        m_spLiveView.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_environment.Restore();
        COrluneTempFolderTest::TearDown();
    }

    TeacherMainWindowController& W() { return *m_upWindow; }

    // The grid's selection: the one student or nobody.
    void Select(bool bSelected) {
        const bool bConnected = m_spStudent->GetConnected();
        m_spGrid->nStudents = 1;
        m_spGrid->nConnected = bConnected ? 1 : 0;
        m_spGrid->nSelectedAll = bSelected ? 1 : 0;
        m_spGrid->nSelectedConnected = bSelected && bConnected ? 1 : 0;
        m_vecSelectedMcsIds = bSelected ? std::vector<std::int16_t>{1} : std::vector<std::int16_t>{};
        W().numberOfSelectedStudentsChanged(bSelected ? 1 : 0);
    }

    // The teacher picks the first display when the window asks for one.
    void ChooseDisplay() {
        if (!m_spChooser->pending)
            return;
        auto choose = std::move(m_spChooser->pending);
        m_spChooser->pending = nullptr;
        choose(0);
    }

    void Click(ToolbarItemId eItem) {
        auto* pButton = qobject_cast<QAbstractButton*>(W().toolbarButton(eItem));
        ASSERT_NE(pButton, nullptr);
        ASSERT_TRUE(pButton->isEnabled()) << static_cast<int>(eItem);
        pButton->click();
        ChooseDisplay();
    }
    void Menu(MenuItemId eItem) {
        QAction* pItem = W().menuItem(eItem);
        ASSERT_NE(pItem, nullptr);
        ASSERT_TRUE(pItem->isEnabled()) << static_cast<int>(eItem);
        pItem->trigger();
        ChooseDisplay();
    }
    QVariant Script(const char* pszCode, std::optional<QString> strArgument = std::nullopt) {
        return TeacherScriptingCommands::performDefaultImplementation(m_upScript.get(), QString::fromLatin1(pszCode),
                                                                      strArgument);
    }
    // The core takes the student out of its features, then reports the
    // leave (as the teacher core does); the grid has nobody connected then.
    void LastStudentLeaves() {
        m_spStudent->SetConnected(false);
        m_core.spFeatures->RemoveUser(m_spStudent);
        m_spGrid->nConnected = 0;
        m_spGrid->nSelectedConnected = 0;
        m_spHub->onStudentLeave(m_spStudent);
    }
    void StudentComesBack() {
        m_spStudent->SetConnected(true);
        m_spHub->onStudentJoin(m_spStudent);
        Select(true);
    }

    CFakeCore m_core;
    CallLog m_log;
    std::shared_ptr<FakeGrid> m_spGrid = std::make_shared<FakeGrid>(m_log);
    std::shared_ptr<FakeDisplayChooser> m_spChooser = std::make_shared<FakeDisplayChooser>(m_log);
    std::shared_ptr<TeacherClassroomManager> m_spHub;
    std::shared_ptr<TeacherLiveViewManager> m_spLiveView;
    std::unique_ptr<TeacherMainWindowController> m_upWindow;
    std::unique_ptr<TeacherScriptController> m_upScript;
    std::shared_ptr<IOrluneEntityUser> m_spStudent;
    std::vector<std::int16_t> m_vecSelectedMcsIds;
    CSavedEnvironment m_environment;
};

enum class Way { eToolbar, eMenu, eScript, eKeypad, eLastStudentLeaves, eStopAll };

const char* WayName(Way eWay) {
    switch (eWay) {
        case Way::eToolbar:
            return "toolbar";
        case Way::eMenu:
            return "menu";
        case Way::eScript:
            return "script";
        case Way::eKeypad:
            return "keypad";
        case Way::eLastStudentLeaves:
            return "last student leaves";
        case Way::eStopAll:
            return "stop all";
    }
    return "?";
}

// Every feature, started each way it can be and stopped each way it can
// be: after every step its toolbar button is pressed and its menu items
// ticked exactly while the feature runs, and no other feature's are.
TEST_F(ToolbarStateTest, ButtonsAndTicksFollowTheFeatureWhoeverSwitchedIt) {
    using Step = std::function<void()>;
    struct Feature {
        const char* szName;
        ToolbarItemId eButton;
        std::vector<MenuItemId> ticks;
        bool (TeacherClassroomManager::*isOn)();
        std::map<Way, Step> start;
        std::map<Way, Step> stop;
    };
    const Step leave = [this] { LastStudentLeaves(); };
    const Step stopAll = [this] { Click(ToolbarItemId::eStop); };
    const std::vector<Feature> features = {
        {"demo full screen",
         ToolbarItemId::eDemo,
         {MenuItemId::eDemoFullScreen, MenuItemId::eDemoPopUpFullScreen},
         &TeacherClassroomManager::IsFullScreenDemoActive,
         {{Way::eToolbar, [this] { Click(ToolbarItemId::eDemo); }},
          {Way::eMenu, [this] { Menu(MenuItemId::eDemoFullScreen); }},
          {Way::eScript, [this] { EXPECT_EQ(Script("DEFS", QStringLiteral("0")), QVariant(true)); }},
          {Way::eKeypad, [this] { W().HIDKeyInput(104); }}},
         {{Way::eToolbar, [this] { Click(ToolbarItemId::eDemo); }},
          {Way::eMenu, [this] { Menu(MenuItemId::eDemoFullScreen); }},
          {Way::eScript, [this] { EXPECT_EQ(Script("DEOF"), QVariant(true)); }},
          {Way::eKeypad, [this] { W().HIDKeyInput(104); }},
          {Way::eLastStudentLeaves, leave},
          {Way::eStopAll, stopAll}}},
        {"demo windowed",
         ToolbarItemId::eDemo,
         {MenuItemId::eDemoWindowed, MenuItemId::eDemoPopUpWindowed},
         &TeacherClassroomManager::IsWindowedDemoActive,
         {{Way::eToolbar, [this] { Menu(MenuItemId::eDemoPopUpWindowed); }},
          {Way::eMenu, [this] { Menu(MenuItemId::eDemoWindowed); }},
          {Way::eScript, [this] { EXPECT_EQ(Script("DEWN", QStringLiteral("0")), QVariant(true)); }}},
         {{Way::eToolbar, [this] { Click(ToolbarItemId::eDemo); }},
          {Way::eMenu, [this] { Menu(MenuItemId::eDemoWindowed); }},
          {Way::eScript, [this] { EXPECT_EQ(Script("DEOF"), QVariant(true)); }},
          {Way::eKeypad, [this] { W().HIDKeyInput(104); }},
          {Way::eLastStudentLeaves, leave},
          {Way::eStopAll, stopAll}}},
        {"showcase",
         ToolbarItemId::eShowcase,
         {MenuItemId::eShowcase},
         &TeacherClassroomManager::IsShowcaseActive,
         {{Way::eToolbar, [this] { Click(ToolbarItemId::eShowcase); }},
          {Way::eMenu, [this] { Menu(MenuItemId::eShowcase); }}},
         {{Way::eToolbar, [this] { Click(ToolbarItemId::eShowcase); }},
          {Way::eMenu, [this] { Menu(MenuItemId::eShowcase); }},
          {Way::eScript, [this] { EXPECT_EQ(Script("ALOF"), QVariant(true)); }},
          {Way::eKeypad, [this] { W().HIDKeyInput(105); }},
          {Way::eLastStudentLeaves, leave},
          {Way::eStopAll, stopAll}}},
        {"live view",
         ToolbarItemId::eLiveView,
         {MenuItemId::eLiveView},
         &TeacherClassroomManager::IsLiveViewActive,
         {{Way::eToolbar, [this] { Click(ToolbarItemId::eLiveView); }},
          {Way::eMenu, [this] { Menu(MenuItemId::eLiveView); }},
          {Way::eScript, [this] { EXPECT_EQ(Script("LVON"), QVariant(true)); }}},
         {{Way::eToolbar, [this] { Click(ToolbarItemId::eLiveView); }},
          {Way::eMenu, [this] { Menu(MenuItemId::eLiveView); }},
          {Way::eScript, [this] { EXPECT_EQ(Script("LVOF"), QVariant(true)); }},
          {Way::eKeypad, [this] { W().HIDKeyInput(105); }},
          {Way::eLastStudentLeaves, leave},
          {Way::eStopAll, stopAll}}},
        {"attention",
         ToolbarItemId::eAttention,
         {MenuItemId::eAttention},
         &TeacherClassroomManager::IsAttentionActive,
         {{Way::eToolbar, [this] { Click(ToolbarItemId::eAttention); }},
          {Way::eMenu, [this] { Menu(MenuItemId::eAttention); }},
          {Way::eScript, [this] { EXPECT_EQ(Script("ATON"), QVariant(true)); }},
          {Way::eKeypad, [this] { W().HIDKeyInput(112); }}},
         {{Way::eToolbar, [this] { Click(ToolbarItemId::eAttention); }},
          {Way::eMenu, [this] { Menu(MenuItemId::eAttention); }},
          {Way::eScript, [this] { EXPECT_EQ(Script("ATOF"), QVariant(true)); }},
          {Way::eKeypad, [this] { W().HIDKeyInput(112); }},
          {Way::eLastStudentLeaves, leave},
          {Way::eStopAll, stopAll}}},
        {"web lock",
         ToolbarItemId::eLockWeb,
         {MenuItemId::eLockWeb},
         &TeacherClassroomManager::IsLockWebActive,
         {{Way::eToolbar, [this] { Click(ToolbarItemId::eLockWeb); }},
          {Way::eMenu, [this] { Menu(MenuItemId::eLockWeb); }},
          {Way::eScript, [this] { EXPECT_EQ(Script("LWON"), QVariant(true)); }},
          {Way::eKeypad, [this] { W().HIDKeyInput(107); }}},
         {{Way::eToolbar, [this] { Click(ToolbarItemId::eLockWeb); }},
          {Way::eMenu, [this] { Menu(MenuItemId::eLockWeb); }},
          {Way::eScript, [this] { EXPECT_EQ(Script("LWOF"), QVariant(true)); }},
          {Way::eKeypad, [this] { W().HIDKeyInput(107); }},
          {Way::eLastStudentLeaves, leave},
          {Way::eStopAll, stopAll}}},
    };

    // The button of an item: a toolbar toggle's check mark, or the demo
    // pop-up's state and check mark.
    const auto buttonOn = [this](ToolbarItemId eButton) {
        if (eButton == ToolbarItemId::eDemo)
            return W().demoBtn()->state() && W().demoBtn()->isChecked();
        auto* pButton = qobject_cast<QAbstractButton*>(W().toolbarButton(eButton));
        return W().toolbarItem(eButton)->isChecked() && pButton != nullptr && pButton->isChecked();
    };
    const auto buttonOff = [this](ToolbarItemId eButton) {
        if (eButton == ToolbarItemId::eDemo)
            return !W().demoBtn()->state() && !W().demoBtn()->isChecked();
        auto* pButton = qobject_cast<QAbstractButton*>(W().toolbarButton(eButton));
        return !W().toolbarItem(eButton)->isChecked() && pButton != nullptr && !pButton->isChecked();
    };
    // Only the feature of the case runs, and the window says so.
    const auto expectShown = [&](const Feature& running, bool bOn, const char* szStep) {
        SCOPED_TRACE(szStep);
        EXPECT_EQ(((*m_spHub).*running.isOn)(), bOn);
        for (const Feature& other : features) {
            const bool bShouldRun = bOn && &other == &running;
            if (&other != &running) {
                EXPECT_FALSE(((*m_spHub).*other.isOn)()) << other.szName;
            }
            // the two demos share a button
            if (bShouldRun || other.eButton != running.eButton) {
                EXPECT_TRUE(bShouldRun ? buttonOn(other.eButton) : buttonOff(other.eButton)) << other.szName;
            }
            for (MenuItemId eTick : other.ticks)
                EXPECT_EQ(W().menuItem(eTick)->isChecked(), bShouldRun)
                    << other.szName << " menu item " << static_cast<int>(eTick);
        }
    };

    // Each cell starts from a quiet classroom; the cells that went wrong are
    // named once more at the end.
    const auto failures = [] {
        return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    };
    std::vector<std::string> vecWrong;
    int nCells = 0;
    for (const Feature& feature : features) {
        for (const auto& [eStart, start] : feature.start) {
            for (const auto& [eStop, stop] : feature.stop) {
                const std::string strCell =
                    std::string(feature.szName) + ", started by " + WayName(eStart) + ", stopped by " + WayName(eStop);
                SCOPED_TRACE(strCell);
                const int nBefore = failures();
                ++nCells;
                expectShown(feature, false, "before");
                start();
                expectShown(feature, true, "started");
                stop();
                expectShown(feature, false, "stopped");
                if (eStop == Way::eLastStudentLeaves)
                    StudentComesBack();
                if (failures() != nBefore) {
                    vecWrong.push_back(strCell);
                    m_spHub->stop();
                    W().validateVisibleItems();
                }
            }
        }
    }
    EXPECT_EQ(nCells, 120);
    std::string strWrong;
    for (const std::string& strCell : vecWrong)
        strWrong += "\n  " + strCell;
    EXPECT_TRUE(vecWrong.empty()) << vecWrong.size() << " of " << nCells << " cells wrong:" << strWrong;
}

// Features switched by the hub itself, not by the window (as the script
// bridge, the live-view windows or any other part of the application may):
// the window hears of each switch, and of a stop of them all, and shows it.
TEST_F(ToolbarStateTest, FeaturesSwitchedOutsideTheWindowShowInIt) {
    struct Switched {
        const char* szName;
        ToolbarItemId eButton;
        MenuItemId eTick;
        std::function<void(bool)> set;
        bool (TeacherClassroomManager::*isOn)();
    };
    const std::vector<Switched> features = {
        {"showcase", ToolbarItemId::eShowcase, MenuItemId::eShowcase, [this](bool b) { m_spHub->setShowcaseActive(b); },
         &TeacherClassroomManager::IsShowcaseActive},
        {"live view", ToolbarItemId::eLiveView, MenuItemId::eLiveView,
         [this](bool b) { m_spHub->setLiveViewActive(b); }, &TeacherClassroomManager::IsLiveViewActive},
        {"attention", ToolbarItemId::eAttention, MenuItemId::eAttention,
         [this](bool b) { m_spHub->setBlankScreenActive(b); }, &TeacherClassroomManager::IsAttentionActive},
        {"web lock", ToolbarItemId::eLockWeb, MenuItemId::eLockWeb, [this](bool b) { m_spHub->setBlockWebActive(b); },
         &TeacherClassroomManager::IsLockWebActive},
    };
    const auto shown = [this](const Switched& feature) {
        auto* pButton = qobject_cast<QAbstractButton*>(W().toolbarButton(feature.eButton));
        const bool bItem = W().toolbarItem(feature.eButton)->isChecked();
        const bool bTick = W().menuItem(feature.eTick)->isChecked();
        EXPECT_TRUE(pButton != nullptr && pButton->isChecked() == bItem && bTick == bItem) << feature.szName;
        return bItem;
    };
    for (const Switched& feature : features) {
        SCOPED_TRACE(feature.szName);
        feature.set(true);
        ASSERT_TRUE(((*m_spHub).*feature.isOn)());
        EXPECT_TRUE(shown(feature)) << "started";
        feature.set(false);
        ASSERT_FALSE(((*m_spHub).*feature.isOn)());
        EXPECT_FALSE(shown(feature)) << "stopped";
    }
    for (const Switched& feature : features)
        feature.set(true);
    for (const Switched& feature : features)
        EXPECT_TRUE(shown(feature)) << feature.szName << " started";
    m_spHub->stop();
    for (const Switched& feature : features) {
        ASSERT_FALSE(((*m_spHub).*feature.isOn)()) << feature.szName;
        EXPECT_FALSE(shown(feature)) << feature.szName << " after a stop of all";
    }
}

// A start the core refuses (its student went before the grid heard of it)
// leaves every button and tick off: a click on a checkable button does not
// press it on its own.
TEST_F(ToolbarStateTest, AFailedStartLeavesTheButtonsOff) {
    m_spStudent->SetConnected(false);
    const std::vector<std::pair<ToolbarItemId, MenuItemId>> items = {
        {ToolbarItemId::eShowcase, MenuItemId::eShowcase},
        {ToolbarItemId::eLiveView, MenuItemId::eLiveView},
        {ToolbarItemId::eAttention, MenuItemId::eAttention},
        {ToolbarItemId::eLockWeb, MenuItemId::eLockWeb},
    };
    for (const auto& [eButton, eMenu] : items) {
        SCOPED_TRACE(static_cast<int>(eButton));
        Click(eButton);
        EXPECT_FALSE(W().toolbarItem(eButton)->isChecked());
        EXPECT_FALSE(W().menuItem(eMenu)->isChecked());
        Menu(eMenu);
        EXPECT_FALSE(W().toolbarItem(eButton)->isChecked());
        EXPECT_FALSE(W().menuItem(eMenu)->isChecked());
    }
    for (const char* pszCode : {"ATON", "LWON", "LVON"})
        EXPECT_EQ(Script(pszCode), QVariant(false)) << pszCode;
    W().HIDKeyInput(112);
    W().HIDKeyInput(107);
    for (const auto& [eButton, eMenu] : items) {
        EXPECT_FALSE(W().toolbarItem(eButton)->isChecked()) << static_cast<int>(eButton);
        EXPECT_FALSE(W().menuItem(eMenu)->isChecked()) << static_cast<int>(eButton);
    }
    EXPECT_FALSE(m_spHub->IsAttentionActive());
    EXPECT_FALSE(m_spHub->IsLockWebActive());
}

// A live view opens a window for each student selected when it starts;
// with nobody selected it would run with no window: it does not start.
TEST_F(ToolbarStateTest, ALiveViewWithNobodySelectedDoesNotStart) {
    Select(false);
    m_core.spJournal->Clear();
    EXPECT_EQ(Script("LVON"), QVariant(false));
    EXPECT_EQ(Script("isLV"), QVariant(false));
    EXPECT_FALSE(m_spHub->IsLiveViewActive());
    EXPECT_FALSE(m_spLiveView->isLiveViewStarted());
    EXPECT_FALSE(m_spHub->GetOrluneFeature(eFeatureLiveView));
    for (const std::string& strLine : m_core.spJournal->Lines())
        EXPECT_EQ(strLine.rfind("StartCommand", 0), std::string::npos) << strLine;
    EXPECT_FALSE(W().toolbarItem(ToolbarItemId::eLiveView)->isChecked());
    EXPECT_FALSE(W().menuItem(MenuItemId::eLiveView)->isChecked());

    // with the student selected it starts
    Select(true);
    EXPECT_EQ(Script("LVON"), QVariant(true));
    EXPECT_TRUE(m_spLiveView->isLiveViewStarted());
    EXPECT_TRUE(W().toolbarItem(ToolbarItemId::eLiveView)->isChecked());
}

}  // namespace
