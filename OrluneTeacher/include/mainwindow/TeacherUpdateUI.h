#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "OrluneConnectionState.h"

namespace orlune {

// What the main window knows when it decides the look of its toolbar and
// menus: its mirror of the classroom, the grid's counts and the hub's
// feature readings. Filled by the window before every validation.
struct TeacherUIInputs {
    ClassroomState eClassroomState = eStopped;
    bool bClassroomOpen = false;
    bool bAddStudentsActive = false;  // the add-students sidebar is shown
    // grid
    unsigned nStudents = 0;
    unsigned nConnectedStudents = 0;
    unsigned nSelectedConnected = 0;
    unsigned nSelectedAll = 0;  // connected or not
    bool bSelectedAddedByTeacher = false;
    bool bSelectedJoinedBySelf = false;
    // hub
    bool bDemoActive = false;
    bool bFullScreenDemoActive = false;
    bool bWindowedDemoActive = false;
    bool bShowcaseActive = false;
    bool bLiveViewActive = false;
    bool bAttentionActive = false;
    bool bLockWebActive = false;
};

enum class ToolbarItemId {
    eStartClass,
    eDemo,
    eShowcase,
    eLiveView,
    eControl,
    eAttention,
    eLockWeb,
    eStop,
    eDismissUsers,
    eAddStudents,
    eClassroomManager,
    eUnknown,
};

enum class MenuItemId {
    eDismissUsers,
    eDismissUsersToolbar,
    eRemoveUsers,
    eRemoveUsersToolbar,
    eAddStudents,
    eClassroomNew,
    eClassroomManager,
    eDemoFullScreen,
    eDemoPopUpFullScreen,
    eDemoWindowed,
    eDemoPopUpWindowed,
    eShowcase,
    eLiveView,
    eAttention,
    eLockWeb,
    eShutdown,
    eRestart,
    eLogOff,
    eWakeOnLAN,
    eOther,  // decided by its action
};

// The decision for one toolbar item; an empty field leaves that property as
// it is.
struct ToolbarItemUI {
    std::optional<bool> bEnabled;
    std::optional<QString> strImage;
    std::optional<bool> bOn;
    std::optional<QString> strLabel;
    std::optional<QString> strTooltip;
};

// The decision for one menu item: its enabled state, the check states it
// sets on itself and its partners, and a new title where it has one.
struct MenuItemUI {
    bool bEnabled = false;
    std::vector<std::pair<MenuItemId, bool>> checks;
    std::optional<QString> strTitle;
};

// The window's toolbar and menu rules. Pure: reads the inputs, changes
// nothing, so that the window can apply the results to its widgets and the
// rules can be checked without any.
class TeacherUpdateUI {
public:
    using Localizer = std::function<QString(const QString&)>;

    static bool AreFeaturesEnabled(const TeacherUIInputs& in);
    static bool IsTransient(const TeacherUIInputs& in);
    static bool IsDemoAllowed(const TeacherUIInputs& in);
    static bool IsShowcaseEnabled(const TeacherUIInputs& in);
    static bool IsLiveViewEnabled(const TeacherUIInputs& in);

    // An unknown item is logged at ERROR and left as it is.
    static ToolbarItemUI UpdateCommandUI(const TeacherUIInputs& in, ToolbarItemId eItem);
    // strAction names the item's action, e.g. "onDemo:"; it decides items
    // that are none of the known menu items.
    static MenuItemUI ValidateMenuItem(const TeacherUIInputs& in, MenuItemId eItem, const QString& strAction);

    // Localized formats take their values as %1, %2.
    static QString MainWindowTitle(bool bClassroomOpen, const QString& strClassroomName, const Localizer& localize);
    static QString NumberOfStudentsText(const TeacherUIInputs& in, const Localizer& localize);
};

}  // namespace orlune
