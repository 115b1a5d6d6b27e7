#include <gtest/gtest.h>

#include <QHash>

#include <array>
#include <string>
#include <vector>

#include "OrluneLogCapture.h"
#include "logging/OrluneSystemLog.h"
#include "mainwindow/TeacherUpdateUI.h"

using orlune::MenuItemId;
using orlune::TeacherUIInputs;
using orlune::TeacherUpdateUI;
using orlune::ToolbarItemId;

namespace {

enum class Selection { eNone, eOfflineOnly, eOneConnected, eTwo };

// A classroom of three listed students, two of them connected while Started.
TeacherUIInputs Inputs(orlune::ClassroomState eState, Selection eSelection) {
    TeacherUIInputs in;
    in.eClassroomState = eState;
    in.bClassroomOpen = true;
    in.nStudents = 3;
    in.nConnectedStudents = eState == orlune::eStarted ? 2 : 0;
    switch (eSelection) {
        case Selection::eNone:
            break;
        case Selection::eOfflineOnly:
            in.nSelectedAll = 1;
            in.bSelectedJoinedBySelf = true;
            break;
        case Selection::eOneConnected:
            in.nSelectedAll = in.nSelectedConnected = 1;
            in.bSelectedJoinedBySelf = true;
            break;
        case Selection::eTwo:
            in.nSelectedAll = in.nSelectedConnected = 2;
            in.bSelectedJoinedBySelf = in.bSelectedAddedByTeacher = true;
            break;
    }
    return in;
}

constexpr std::array kToolbarOrder{ToolbarItemId::eStartClass,  ToolbarItemId::eDemo,
                                   ToolbarItemId::eShowcase,    ToolbarItemId::eLiveView,
                                   ToolbarItemId::eAttention,   ToolbarItemId::eLockWeb,
                                   ToolbarItemId::eStop,        ToolbarItemId::eDismissUsers,
                                   ToolbarItemId::eAddStudents, ToolbarItemId::eClassroomManager};

constexpr std::array kMenuOrder{MenuItemId::eDemoFullScreen, MenuItemId::eDemoWindowed, MenuItemId::eShowcase,
                                MenuItemId::eLiveView,       MenuItemId::eAttention,    MenuItemId::eLockWeb,
                                MenuItemId::eShutdown,       MenuItemId::eWakeOnLAN,    MenuItemId::eDismissUsers,
                                MenuItemId::eRemoveUsers};

struct RuleCase {
    const char* szName;
    TeacherUIInputs in;
    // One digit per item, in kToolbarOrder: start demo showcase live attention lockweb stop dismiss add manager
    const char* szToolbar;
    // One digit per item, in kMenuOrder: fullscreen windowed showcase live attention lockweb shutdown wol
    // dismiss remove
    const char* szMenu;
};

TeacherUIInputs With(TeacherUIInputs in, void (*change)(TeacherUIInputs&)) {
    change(in);
    return in;
}

std::vector<RuleCase> RuleCases() {
    using orlune::eStarted, orlune::eStarting, orlune::eStopped, orlune::eStopping;
    return {
        {"stopped, none", Inputs(eStopped, Selection::eNone), "1000000011", "0000000000"},
        {"stopped, offline only", Inputs(eStopped, Selection::eOfflineOnly), "1000000111", "0000000010"},
        {"stopped, closed", With(Inputs(eStopped, Selection::eNone), [](auto& in) { in.bClassroomOpen = false; }),
         "1000000001", "0000000000"},
        {"starting, one", Inputs(eStarting, Selection::eOneConnected), "0000000000", "0000000000"},
        {"stopping, two", Inputs(eStopping, Selection::eTwo), "0000000000", "0000000000"},
        {"started, none", Inputs(eStarted, Selection::eNone), "1100111011", "1100110100"},
        {"started, offline only", Inputs(eStarted, Selection::eOfflineOnly), "1000111111", "0000110110"},
        {"started, one", Inputs(eStarted, Selection::eOneConnected), "1111111111", "1111111110"},
        {"started, two", Inputs(eStarted, Selection::eTwo), "1101111111", "1101111111"},
        {"started, one, demo",
         With(Inputs(eStarted, Selection::eOneConnected), [](auto& in) { in.bDemoActive = true; }), "1101111111",
         "1101111110"},
        {"started, none, showcase",
         With(Inputs(eStarted, Selection::eNone), [](auto& in) { in.bShowcaseActive = true; }), "1010111011",
         "0010110100"},
        {"started, two, showcase", With(Inputs(eStarted, Selection::eTwo), [](auto& in) { in.bShowcaseActive = true; }),
         "1011111111", "0011111111"},
        {"started, none, live view",
         With(Inputs(eStarted, Selection::eNone), [](auto& in) { in.bLiveViewActive = true; }), "1101111011",
         "1101110100"},
        {"started, nobody connected",
         With(Inputs(eStarted, Selection::eOfflineOnly), [](auto& in) { in.nConnectedStudents = 0; }), "1000000111",
         "0000000110"},
    };
}

std::string Digits(bool b) {
    return b ? "1" : "0";
}

}  // namespace

TEST(TeacherUpdateUITest, EnabledStatesFollowClassroomSelectionAndFeatures) {
    for (const RuleCase& rule : RuleCases()) {
        SCOPED_TRACE(rule.szName);
        std::string strToolbar;
        for (ToolbarItemId eItem : kToolbarOrder) {
            const auto ui = TeacherUpdateUI::UpdateCommandUI(rule.in, eItem);
            ASSERT_TRUE(ui.bEnabled.has_value());
            strToolbar += Digits(*ui.bEnabled);
            // Images with an active form show it exactly when the item can be used.
            if (ui.strImage && eItem != ToolbarItemId::eClassroomManager) {
                EXPECT_EQ(ui.strImage->endsWith(QLatin1String("_inactive")), !*ui.bEnabled);
            }
        }
        EXPECT_EQ(strToolbar, rule.szToolbar);

        std::string strMenu;
        for (MenuItemId eItem : kMenuOrder)
            strMenu += Digits(TeacherUpdateUI::ValidateMenuItem(rule.in, eItem, {}).bEnabled);
        EXPECT_EQ(strMenu, rule.szMenu);

        // Partners share their rule.
        for (auto [eItem, ePartner] : {std::pair{MenuItemId::eDemoFullScreen, MenuItemId::eDemoPopUpFullScreen},
                                       {MenuItemId::eDemoWindowed, MenuItemId::eDemoPopUpWindowed},
                                       {MenuItemId::eShutdown, MenuItemId::eRestart},
                                       {MenuItemId::eShutdown, MenuItemId::eLogOff},
                                       {MenuItemId::eDismissUsers, MenuItemId::eDismissUsersToolbar},
                                       {MenuItemId::eRemoveUsers, MenuItemId::eRemoveUsersToolbar}})
            EXPECT_EQ(TeacherUpdateUI::ValidateMenuItem(rule.in, eItem, {}).bEnabled,
                      TeacherUpdateUI::ValidateMenuItem(rule.in, ePartner, {}).bEnabled);
    }
}

TEST(TeacherUpdateUITest, TransientStatesDisableWithoutTouchingAnythingElse) {
    for (auto eState : {orlune::eStarting, orlune::eStopping}) {
        const TeacherUIInputs in = Inputs(eState, Selection::eOneConnected);
        const auto ui = TeacherUpdateUI::UpdateCommandUI(in, ToolbarItemId::eStartClass);
        EXPECT_EQ(ui.bEnabled, false);
        EXPECT_FALSE(ui.strLabel || ui.strTooltip || ui.bOn || ui.strImage);
        for (auto eItem : {MenuItemId::eClassroomNew, MenuItemId::eClassroomManager, MenuItemId::eOther}) {
            const auto menu = TeacherUpdateUI::ValidateMenuItem(in, eItem, QStringLiteral("onStartStopClass:"));
            EXPECT_FALSE(menu.bEnabled);
            EXPECT_FALSE(menu.strTitle.has_value());
        }
    }
}

TEST(TeacherUpdateUITest, StartClassShowsWhatAClickWouldDo) {
    const auto started =
        TeacherUpdateUI::UpdateCommandUI(Inputs(orlune::eStarted, Selection::eNone), ToolbarItemId::eStartClass);
    EXPECT_EQ(started.bOn, true);
    EXPECT_EQ(started.strLabel, QStringLiteral("ID_BUTTON_STOP_CLASSROOM"));
    EXPECT_EQ(started.strTooltip, QStringLiteral("ID_TOOLTIP_STOP_CLASS"));
    EXPECT_EQ(started.strImage, QStringLiteral("stop_class"));
    const auto stopped =
        TeacherUpdateUI::UpdateCommandUI(Inputs(orlune::eStopped, Selection::eNone), ToolbarItemId::eStartClass);
    EXPECT_EQ(stopped.bOn, false);
    EXPECT_EQ(stopped.strLabel, QStringLiteral("ID_BUTTON_START_CLASSROOM"));
    EXPECT_EQ(stopped.strTooltip, QStringLiteral("ID_TOOLTIP_START_CLASS"));
    EXPECT_EQ(stopped.strImage, QStringLiteral("start_class"));

    EXPECT_EQ(TeacherUpdateUI::ValidateMenuItem(Inputs(orlune::eStarted, Selection::eNone), MenuItemId::eOther,
                                                QStringLiteral("onStartStopClass:"))
                  .strTitle,
              QStringLiteral("ID_BUTTON_STOP_CLASSROOM"));
    const auto menu = TeacherUpdateUI::ValidateMenuItem(Inputs(orlune::eStopped, Selection::eNone), MenuItemId::eOther,
                                                        QStringLiteral("onStartStopClass:"));
    EXPECT_TRUE(menu.bEnabled);
    EXPECT_EQ(menu.strTitle, QStringLiteral("ID_BUTTON_START_CLASSROOM"));
}

TEST(TeacherUpdateUITest, RunningFeaturesSetStatesAndTooltips) {
    TeacherUIInputs in = Inputs(orlune::eStarted, Selection::eNone);
    struct Tip {
        ToolbarItemId eItem;
        bool TeacherUIInputs::*pActive;
        const char* szStart;
        const char* szStop;
    };
    for (const Tip& tip :
         {Tip{ToolbarItemId::eDemo, &TeacherUIInputs::bDemoActive, "ID_TOOLTIP_START_DEMO", "ID_TOOLTIP_STOP_DEMO"},
          Tip{ToolbarItemId::eAttention, &TeacherUIInputs::bAttentionActive, "ID_TOOLTIP_START_ATTENTION",
              "ID_TOOLTIP_STOP_ATTENTION"},
          Tip{ToolbarItemId::eLockWeb, &TeacherUIInputs::bLockWebActive, "ID_TOOLTIP_START_LOCK_WEB",
              "ID_TOOLTIP_STOP_LOCK_WEB"}}) {
        TeacherUIInputs running = in;
        running.*tip.pActive = true;
        EXPECT_EQ(TeacherUpdateUI::UpdateCommandUI(in, tip.eItem).strTooltip, QString::fromLatin1(tip.szStart));
        EXPECT_EQ(TeacherUpdateUI::UpdateCommandUI(in, tip.eItem).bOn, false);
        EXPECT_EQ(TeacherUpdateUI::UpdateCommandUI(running, tip.eItem).strTooltip, QString::fromLatin1(tip.szStop));
        EXPECT_EQ(TeacherUpdateUI::UpdateCommandUI(running, tip.eItem).bOn, true);
    }

    // The remote-control item is left alone; the showcase keeps its tooltip.
    const auto control = TeacherUpdateUI::UpdateCommandUI(in, ToolbarItemId::eControl);
    EXPECT_FALSE(control.bEnabled || control.strImage || control.bOn || control.strTooltip);
    EXPECT_FALSE(TeacherUpdateUI::UpdateCommandUI(in, ToolbarItemId::eShowcase).strTooltip.has_value());

    in.bAddStudentsActive = true;
    EXPECT_EQ(TeacherUpdateUI::UpdateCommandUI(in, ToolbarItemId::eAddStudents).bOn, true);
    EXPECT_EQ(TeacherUpdateUI::UpdateCommandUI(in, ToolbarItemId::eAddStudents).strImage, QStringLiteral("add_active"));
    const auto add = TeacherUpdateUI::ValidateMenuItem(in, MenuItemId::eAddStudents, {});
    ASSERT_EQ(add.checks.size(), 1u);
    EXPECT_TRUE(add.checks[0].second);

    // Either demo item checks both of its pair.
    in.bDemoActive = in.bWindowedDemoActive = true;
    const auto windowed = TeacherUpdateUI::ValidateMenuItem(in, MenuItemId::eDemoPopUpWindowed, {});
    EXPECT_EQ(windowed.checks, (std::vector<std::pair<MenuItemId, bool>>{{MenuItemId::eDemoWindowed, true},
                                                                         {MenuItemId::eDemoPopUpWindowed, true}}));
    const auto fullScreen = TeacherUpdateUI::ValidateMenuItem(in, MenuItemId::eDemoFullScreen, {});
    EXPECT_EQ(fullScreen.checks, (std::vector<std::pair<MenuItemId, bool>>{{MenuItemId::eDemoFullScreen, false},
                                                                           {MenuItemId::eDemoPopUpFullScreen, false}}));
}

TEST(TeacherUpdateUITest, OtherMenuItemsAreDecidedByTheirAction) {
    const TeacherUIInputs started = Inputs(orlune::eStarted, Selection::eOfflineOnly);
    TeacherUIInputs closed = Inputs(orlune::eStopped, Selection::eNone);
    closed.bClassroomOpen = false;
    struct ActionCase {
        const char* szAction;
        bool bStarted;
        bool bClosed;
    };
    for (const ActionCase& action :
         {ActionCase{"onDemo:", true, false}, ActionCase{"onAttention:", true, false},
          ActionCase{"onLockWeb:", true, false}, ActionCase{"onStop:", true, false},
          ActionCase{"onDismissUsers:", true, false}, ActionCase{"onAddStudents:", true, false},
          ActionCase{"onClassroomManager:", true, true}, ActionCase{"onShowcase:", false, false},
          ActionCase{"onLiveView:", false, false}, ActionCase{"onRemoteControl:", false, false}}) {
        SCOPED_TRACE(action.szAction);
        const QString strAction = QString::fromLatin1(action.szAction);
        EXPECT_EQ(TeacherUpdateUI::ValidateMenuItem(started, MenuItemId::eOther, strAction).bEnabled, action.bStarted);
        EXPECT_EQ(TeacherUpdateUI::ValidateMenuItem(closed, MenuItemId::eOther, strAction).bEnabled, action.bClosed);
    }
}

TEST(TeacherUpdateUITest, AnUnknownToolbarItemIsReportedAndLeftAlone) {
    std::vector<std::string> lines;
    orlune::SetSystemLogSinkForTesting([&](const std::string& strLine) { lines.push_back(strLine); });
    COrluneLogCapture capture;
    const auto ui =
        TeacherUpdateUI::UpdateCommandUI(Inputs(orlune::eStarted, Selection::eNone), ToolbarItemId::eUnknown);
    orlune::SetSystemLogSinkForTesting(nullptr);
    EXPECT_FALSE(ui.bEnabled.has_value());
    const std::string strLine = "TeacherUpdateUI::UpdateCommandUI - unknown (yet) toobar item";
    EXPECT_EQ(lines, std::vector<std::string>{strLine});
    EXPECT_EQ(capture.Count("ERROR", strLine), 1u);
}

TEST(TeacherUpdateUITest, StatusLineAndWindowTitle) {
    const QHash<QString, QString> texts{
        {"ID_WINDOW_TITLE", "Orlune"},
        {"ID_NO_OF_STUDENTS_DISCONNECTED", "Class not started"},
        {"ID_NO_OF_STUDENTS_EMPTY", "No students"},
        {"ID_NO_OF_STUDENTS_SELECTED", "%1 of %2 selected"},
        {"ID_NO_OF_STUDENTS", "%1 %2"},
        {"ID_TEXT_STUDENT_PLURAL", "students"},
        {"ID_TEXT_STUDENT_SINGULAR", "student"},
    };
    const auto localize = [&](const QString& strKey) { return texts.value(strKey); };

    struct LineCase {
        orlune::ClassroomState eState;
        unsigned nConnected;
        unsigned nSelectedConnected;
        const char* szText;
    };
    for (const LineCase& line :
         {LineCase{orlune::eStopped, 0, 0, "Class not started"}, LineCase{orlune::eStarting, 3, 1, "Class not started"},
          LineCase{orlune::eStarted, 0, 0, "No students"}, LineCase{orlune::eStarted, 12, 3, "3 of 12 selected"},
          LineCase{orlune::eStarted, 1, 0, "1 student"}, LineCase{orlune::eStarted, 2, 0, "2 students"}}) {
        TeacherUIInputs in;
        in.eClassroomState = line.eState;
        in.nStudents = 5;
        in.nConnectedStudents = line.nConnected;
        in.nSelectedConnected = line.nSelectedConnected;
        in.nSelectedAll = line.nSelectedConnected + 1;  // offline selections never count here
        EXPECT_EQ(TeacherUpdateUI::NumberOfStudentsText(in, localize), QString::fromLatin1(line.szText));
    }

    EXPECT_EQ(TeacherUpdateUI::MainWindowTitle(true, QStringLiteral("Room 4"), localize),
              QStringLiteral("Room 4  -  Orlune"));
    EXPECT_EQ(TeacherUpdateUI::MainWindowTitle(false, QStringLiteral("Room 4"), localize), QStringLiteral("Orlune"));
}
