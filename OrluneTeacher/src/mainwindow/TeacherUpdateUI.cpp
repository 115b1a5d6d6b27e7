#include "mainwindow/TeacherUpdateUI.h"

#include "OrluneLogger.h"
#include "logging/OrluneSystemLog.h"

namespace orlune {

namespace {

QString ByEnabled(bool bEnabled, const char* szActive, const char* szInactive) {
    return QString::fromLatin1(bEnabled ? szActive : szInactive);
}

ToolbarItemUI FeatureItem(bool bEnabled, bool bActive, const char* szActive, const char* szInactive) {
    ToolbarItemUI ui;
    ui.bEnabled = bEnabled;
    ui.strImage = ByEnabled(bEnabled, szActive, szInactive);
    ui.bOn = bActive;
    return ui;
}

MenuItemUI Enabled(bool bEnabled) {
    MenuItemUI ui;
    ui.bEnabled = bEnabled;
    return ui;
}

MenuItemUI StartClassMenu(const TeacherUIInputs& in) {
    MenuItemUI ui = Enabled(true);
    ui.strTitle =
        QString::fromLatin1(in.eClassroomState == eStarted ? "ID_BUTTON_STOP_CLASSROOM" : "ID_BUTTON_START_CLASSROOM");
    return ui;
}

MenuItemUI ByAction(const TeacherUIInputs& in, const QString& strAction) {
    if (strAction == QLatin1String("onStartStopClass:"))
        return StartClassMenu(in);
    if (strAction == QLatin1String("onDemo:") || strAction == QLatin1String("onAttention:") ||
        strAction == QLatin1String("onLockWeb:") || strAction == QLatin1String("onStop:"))
        return Enabled(TeacherUpdateUI::AreFeaturesEnabled(in));
    if (strAction == QLatin1String("onDismissUsers:"))
        return Enabled(in.nSelectedAll > 0);
    if (strAction == QLatin1String("onAddStudents:"))
        return Enabled(in.bClassroomOpen);
    if (strAction == QLatin1String("onClassroomManager:"))
        return Enabled(true);
    return Enabled(false);
}

}  // namespace

bool TeacherUpdateUI::IsTransient(const TeacherUIInputs& in) {
    return in.eClassroomState == eStarting || in.eClassroomState == eStopping;
}

bool TeacherUpdateUI::AreFeaturesEnabled(const TeacherUIInputs& in) {
    return in.eClassroomState == eStarted && in.nConnectedStudents > 0;
}

bool TeacherUpdateUI::IsDemoAllowed(const TeacherUIInputs& in) {
    return AreFeaturesEnabled(in) && !in.bShowcaseActive && (in.nSelectedAll == 0 || in.nSelectedConnected > 0);
}

bool TeacherUpdateUI::IsShowcaseEnabled(const TeacherUIInputs& in) {
    return AreFeaturesEnabled(in) && (in.bShowcaseActive || in.nSelectedConnected == 1) && !in.bDemoActive;
}

bool TeacherUpdateUI::IsLiveViewEnabled(const TeacherUIInputs& in) {
    return AreFeaturesEnabled(in) && (in.bLiveViewActive || in.nSelectedConnected > 0);
}

ToolbarItemUI TeacherUpdateUI::UpdateCommandUI(const TeacherUIInputs& in, ToolbarItemId eItem) {
    ToolbarItemUI ui;
    if (IsTransient(in)) {
        ui.bEnabled = false;
        return ui;
    }
    const bool bFeatures = AreFeaturesEnabled(in);
    switch (eItem) {
        case ToolbarItemId::eStartClass: {
            const bool bStarted = in.eClassroomState == eStarted;
            ui.bEnabled = true;
            ui.bOn = bStarted;
            ui.strImage = QString::fromLatin1(bStarted ? "stop_class" : "start_class");
            ui.strLabel = QString::fromLatin1(bStarted ? "ID_BUTTON_STOP_CLASSROOM" : "ID_BUTTON_START_CLASSROOM");
            ui.strTooltip = QString::fromLatin1(bStarted ? "ID_TOOLTIP_STOP_CLASS" : "ID_TOOLTIP_START_CLASS");
            return ui;
        }
        case ToolbarItemId::eDemo:
            ui = FeatureItem(IsDemoAllowed(in), in.bDemoActive, "demo_active", "demo_inactive");
            ui.strTooltip = ByEnabled(in.bDemoActive, "ID_TOOLTIP_STOP_DEMO", "ID_TOOLTIP_START_DEMO");
            return ui;
        case ToolbarItemId::eShowcase:
            return FeatureItem(IsShowcaseEnabled(in), in.bShowcaseActive, "showcase_active", "showcase_inactive");
        case ToolbarItemId::eLiveView:
            return FeatureItem(IsLiveViewEnabled(in), in.bLiveViewActive, "live_view_active", "live_view_inactive");
        case ToolbarItemId::eControl:
            return ui;
        case ToolbarItemId::eAttention:
            ui = FeatureItem(bFeatures, in.bAttentionActive, "blank_screen_active", "blank_screen_inactive");
            ui.strTooltip = ByEnabled(in.bAttentionActive, "ID_TOOLTIP_STOP_ATTENTION", "ID_TOOLTIP_START_ATTENTION");
            return ui;
        case ToolbarItemId::eLockWeb:
            ui = FeatureItem(bFeatures, in.bLockWebActive, "block_web_active", "block_web_inactive");
            ui.strTooltip = ByEnabled(in.bLockWebActive, "ID_TOOLTIP_STOP_LOCK_WEB", "ID_TOOLTIP_START_LOCK_WEB");
            return ui;
        case ToolbarItemId::eStop:
            ui.bEnabled = bFeatures;
            return ui;
        case ToolbarItemId::eDismissUsers:
            ui.bEnabled = in.nSelectedAll > 0;
            ui.strImage = ByEnabled(in.nSelectedAll > 0, "dismiss_active", "dismiss_inactive");
            return ui;
        case ToolbarItemId::eAddStudents:
            ui.bEnabled = in.bClassroomOpen;
            ui.strImage = ByEnabled(in.bClassroomOpen, "add_active", "add_inactive");
            ui.bOn = in.bAddStudentsActive;
            return ui;
        case ToolbarItemId::eClassroomManager:
            ui.bEnabled = true;
            ui.strImage = QStringLiteral("classroom_manager_active");
            return ui;
        case ToolbarItemId::eUnknown:
            break;
    }
    const std::string strLine = "TeacherUpdateUI::UpdateCommandUI - unknown (yet) toobar item";
    WriteSystemLog(strLine);
    LogError(strLine);
    return ui;
}

MenuItemUI TeacherUpdateUI::ValidateMenuItem(const TeacherUIInputs& in, MenuItemId eItem, const QString& strAction) {
    if (IsTransient(in))
        return Enabled(false);
    const bool bFeatures = AreFeaturesEnabled(in);
    const bool bPowerCommands = in.eClassroomState == eStarted && in.nSelectedConnected > 0;
    MenuItemUI ui;
    switch (eItem) {
        case MenuItemId::eDismissUsers:
        case MenuItemId::eDismissUsersToolbar:
            return Enabled(in.bSelectedJoinedBySelf);
        case MenuItemId::eRemoveUsers:
        case MenuItemId::eRemoveUsersToolbar:
            return Enabled(in.bSelectedAddedByTeacher);
        case MenuItemId::eAddStudents:
            ui = Enabled(in.bClassroomOpen);
            ui.checks = {{MenuItemId::eAddStudents, in.bAddStudentsActive}};
            return ui;
        case MenuItemId::eClassroomNew:
        case MenuItemId::eClassroomManager:
            return Enabled(true);
        case MenuItemId::eDemoFullScreen:
        case MenuItemId::eDemoPopUpFullScreen:
            ui = Enabled(IsDemoAllowed(in));
            ui.checks = {{MenuItemId::eDemoFullScreen, in.bFullScreenDemoActive},
                         {MenuItemId::eDemoPopUpFullScreen, in.bFullScreenDemoActive}};
            return ui;
        case MenuItemId::eDemoWindowed:
        case MenuItemId::eDemoPopUpWindowed:
            ui = Enabled(IsDemoAllowed(in));
            ui.checks = {{MenuItemId::eDemoWindowed, in.bWindowedDemoActive},
                         {MenuItemId::eDemoPopUpWindowed, in.bWindowedDemoActive}};
            return ui;
        case MenuItemId::eShowcase:
            ui = Enabled(IsShowcaseEnabled(in));
            ui.checks = {{MenuItemId::eShowcase, in.bShowcaseActive}};
            return ui;
        case MenuItemId::eLiveView:
            ui = Enabled(IsLiveViewEnabled(in));
            ui.checks = {{MenuItemId::eLiveView, in.bLiveViewActive}};
            return ui;
        case MenuItemId::eAttention:
            ui = Enabled(bFeatures);
            ui.checks = {{MenuItemId::eAttention, in.bAttentionActive}};
            return ui;
        case MenuItemId::eLockWeb:
            ui = Enabled(bFeatures);
            ui.checks = {{MenuItemId::eLockWeb, in.bLockWebActive}};
            return ui;
        case MenuItemId::eShutdown:
        case MenuItemId::eRestart:
        case MenuItemId::eLogOff:
            return Enabled(bPowerCommands);
        case MenuItemId::eWakeOnLAN:
            return Enabled(in.eClassroomState == eStarted && in.nStudents > 0);
        case MenuItemId::eOther:
            break;
    }
    return ByAction(in, strAction);
}

QString TeacherUpdateUI::MainWindowTitle(bool bClassroomOpen, const QString& strClassroomName,
                                         const Localizer& localize) {
    const QString strTitle = localize(QStringLiteral("ID_WINDOW_TITLE"));
    if (!bClassroomOpen)
        return strTitle;
    return strClassroomName + QStringLiteral("  -  ") + strTitle;
}

QString TeacherUpdateUI::NumberOfStudentsText(const TeacherUIInputs& in, const Localizer& localize) {
    if (in.eClassroomState != eStarted)
        return localize(QStringLiteral("ID_NO_OF_STUDENTS_DISCONNECTED"));
    const unsigned nConnected = in.nConnectedStudents;
    if (nConnected == 0)
        return localize(QStringLiteral("ID_NO_OF_STUDENTS_EMPTY"));
    if (in.nSelectedConnected > 0)
        return localize(QStringLiteral("ID_NO_OF_STUDENTS_SELECTED")).arg(in.nSelectedConnected).arg(nConnected);
    const QString strWord = localize(nConnected >= 2 ? QStringLiteral("ID_TEXT_STUDENT_PLURAL")
                                                     : QStringLiteral("ID_TEXT_STUDENT_SINGULAR"));
    return localize(QStringLiteral("ID_NO_OF_STUDENTS")).arg(nConnected).arg(strWord);
}

}  // namespace orlune
