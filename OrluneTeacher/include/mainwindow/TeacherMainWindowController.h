#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "classrooms/IAddClassroomWindowController.h"
#include "classrooms/IClassroomManagerWindowController.h"
#include "controls/IModalAlertPresenter.h"
#include "browser/INetworkBrowserViewController.h"
#include "grid/IStudentCollectionController.h"
#include "displays/ITeacherSelectDisplayController.h"
#include "controls/OrluneModelessAlerts.h"
#include "queue/OrluneNotificationCenter.h"
#include "hub/TeacherClassroomActionsDelegate.h"
#include "hub/TeacherClassroomManagerDelegate.h"
#include "mainwindow/TeacherUpdateUI.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QWidget;

namespace orlune {

class OrlunePopUpButton;
class OrluneSnapToIntSliderCell;
class OrluneSplitView;
class OrluneToolbar;
class OrluneToolbarItem;

// Where a teacher action came from; it picks the usage-analytics category.
enum ActionSource : int {
    ActionSourceNone = 1,
    ActionSourceMainToolbar = 2,
    ActionSourceMainMenu = 3,
    ActionSourceModelessAlert = 4,
    ActionSourceScripting = 5,
    ActionSourceKestrum = 6,
};

// The teacher application's main window: the open classroom's student grid
// right of the add-students sidebar (the network browser), the toolbar and
// menus of every classroom and feature action, the status line and the
// in-window alert strip.
//
// It turns every user action into calls on the hub through its two delegate
// interfaces and never calls the core itself; it mirrors the classroom state
// that the hub reports through notifications. The look of toolbar and menu
// items follows TeacherUpdateUI. Shutdown, restart and log-off of students'
// computers, and a dismissal that would remove teacher-added students from
// the classroom for good, are confirmed first through the modal alert
// presenter. Main thread only.
class TeacherMainWindowController : public QMainWindow {
public:
    struct CDependencies {
        std::shared_ptr<COrluneNotificationCenter> spCenter;  // null: the default centre
        std::shared_ptr<IStudentCollectionController> spGrid;
        std::shared_ptr<INetworkBrowserViewController> spBrowser;
        std::shared_ptr<ITeacherSelectDisplayController> spDisplayChooser;
        std::function<std::shared_ptr<IClassroomManagerWindowController>()> makeClassroomManager;
        std::function<std::shared_ptr<IAddClassroomWindowController>()> makeAddClassroomWindow;
        std::shared_ptr<IModalAlertPresenter> spAlertPresenter;  // null: message boxes over this window
        // The stored sidebar width ("MainWindowDividerPosition"), none when absent.
        std::function<std::optional<double>()> readDividerPosition;
        std::function<void(double)> writeDividerPosition;
        // Brings the application in front of the others.
        std::function<void()> activateApplication;
        // The Help menu item's action: the application's online help.
        std::function<void()> showHelp;
        // The Quit menu item's action: the application's quit, in its two
        // steps (the classroom and a shown demo stop first).
        std::function<void()> quit;
        // The version the About box shows.
        QString strVersion;
    };

    // A split-view resize: the panes' widths after the split went from
    // nOldWidth to nNewWidth wide, and the restoration flag and saved width.
    struct CSplitLayout {
        double dSidebarWidth = 0;
        double dGridWidth = 0;
        bool bShouldRestoreSidebarWidth = false;
        double dSavedSidebarWidth = 0;
    };

    explicit TeacherMainWindowController(CDependencies dependencies, QWidget* pParent = nullptr);
    ~TeacherMainWindowController() override;

    // Set-up and queries.
    void setClassroomActionsDelegate(std::shared_ptr<TeacherClassroomActionsDelegate> spDelegate);
    void setClassroomManagerDelegate(std::shared_ptr<TeacherClassroomManagerDelegate> spDelegate);
    std::shared_ptr<TeacherClassroomActionsDelegate> getClassroomActionsDelegate() const { return m_pActions; }
    std::shared_ptr<TeacherClassroomManagerDelegate> getClassroomManagerDelegate() const { return m_pManager; }
    std::shared_ptr<IStudentCollectionController> getStudentCollectionController() const { return m_deps.spGrid; }
    std::shared_ptr<INetworkBrowserViewController> getBrowserViewController() const { return m_deps.spBrowser; }
    QString getCurrentClassroomId() const { return m_strCurrentClassroomId; }
    void setCurrentClassroomId(const QString& strId);
    void setCurrentClassroomName(const QString& strName);
    int GetClassroomState() const { return m_eClassroomState; }
    bool IsClassroomStarted() const { return m_eClassroomState == eStarted; }
    bool canEditClassroomStudents() const { return m_bClassroomOpen; }
    bool canDisplayZoomWindow() const { return !m_bAddStudentsActive; }
    QStringList getMachineNamesToFilterOut() const;
    unsigned getClassroomStudentsCount() const;
    void updateThumbnailImageSize(const QSizeF& size);
    // From the grid: bRemoved true when a student left it, false when students came.
    void numberOfStudentstChanged(bool bRemoved);
    void numberOfSelectedStudentsChanged(unsigned nSelected);

    // Actions of the toolbar, its pop-up menus and the main menu.
    void onStartStopClass();
    void onDemo();
    void onDemoFullScreenMenuItem(QAction* pSender);
    void onDemoWindowedMenuItem(QAction* pSender);
    void onShowcase() { ToggleShowcaseFeature(ActionSourceMainToolbar); }
    void onShowcaseMenuItem() { ToggleShowcaseFeature(ActionSourceMainMenu); }
    void onLiveView() { ToggleLiveViewFeature(ActionSourceMainToolbar); }
    void onLiveViewMenuItem() { ToggleLiveViewFeature(ActionSourceMainMenu); }
    void onAttention() { ToggleAttentionFeature(ActionSourceMainToolbar); }
    void onAttentionMenuItem() { ToggleAttentionFeature(ActionSourceMainMenu); }
    void onLockWeb() { ToggleLockWebActive(ActionSourceMainToolbar); }
    void onLockWebMenuItem() { ToggleLockWebActive(ActionSourceMainMenu); }
    void onStop() { stopAllFeatures(ActionSourceMainToolbar); }
    void onControl() {}
    void onClassroomManager() { displayClassroomManager(ActionSourceMainToolbar); }
    void onMenuClassroomManager() { displayClassroomManager(ActionSourceMainMenu); }
    void onNewClassroom() { openNewClassroomWindow(); }
    void onAddStudents();
    void onAddStudentsMenu();
    void onComputerShutdown();
    void onComputerRestart();
    void onComputerLogOff();
    void onWakeOnLAN();
    void onDismissUsers();
    void onDismissUsersMenuItem();
    void onRemoveUsersMenuItem();
    void onZoomSliderChanged();

    // Classroom, feature and student operations.
    void openClassroom();
    // False when nothing was started or the core refused the start.
    bool startClassroom();
    void stopClassroom();
    void displayClassroomManager(int nSource);
    void openNewClassroomWindow();
    void ToggleDemoFeature(int nSource);
    void ToggleDemoFeatureWithDisplayOption(int nDisplayOption, int nSource, const QString& strIndex);
    void ToggleShowcaseFeature(int nSource);
    void ToggleLiveViewFeature(int nSource);
    void ToggleLiveViewActive(int nSource) { ToggleLiveViewFeature(nSource); }
    void ToggleAttentionFeature(int nSource);
    void ToggleLockWebActive(int nSource);
    void stopAllFeatures(int nSource);
    void TemporarilyDismissStudents(const QVariantList& students, int nSource);
    // False when the teacher did not confirm (nothing was removed then).
    bool PermanentlyRemoveStudents(const QVariantList& students, int nSource);
    void toggleAddStudentsView(int nSource);
    void updateStudentsView();
    void refreshNetworkBrowserCollectionView();
    void UpdateGUIElements(bool bRefresh);
    void activateApp(int nSource);
    void displayEmptyClassroomAlert();
    void hideNotificationArea(bool bHide);
    void recordHitEvent(int nSource, const QString& strAction, const QString& strLabel, int nValue);

    // The keypad's key handler.
    void HIDKeyInput(int nKeyValue);

    // Zoom.
    void updateControlsFromPreferences();
    int getStudentThumbnailZoomLevel() const { return m_eThumbnailZoomLevel; }
    void changeStudentItemPrototype();

    // Layout and life cycle.
    void windowDidBecomeMain();
    void windowWillClose();
    double constrainMinCoordinate(double dProposedMin) const;
    double constrainMaxCoordinate(double dProposedMax) const;
    double constrainSplitPosition(double dProposed);
    bool shouldHideDivider() const { return !m_bAddStudentsActive; }
    // Lays the panes out for the split's new width.
    void resizeSubviewsWithOldSize(double dOldWidth);
    // The resize rule with the sidebar shown: sidebar and grid widths before,
    // the change of the split's width, the grid's minimum.
    static CSplitLayout ResizeSplit(const CSplitLayout& before, double dOldWidth, double dNewWidth,
                                    double dGridMinWidth);

    // Toolbar and menu rules.
    void validateVisibleItems();
    // Where a window shown beside the main window opens: the top-left corner
    // of its content, its title bar just below the toolbar, in global
    // coordinates.
    QPoint showcaseWindowOrigin() const;
    void validateMenus();
    void updateMainWindowTitleBar();
    void updateNumberOfStudentsTextField();
    TeacherUIInputs uiInputs() const;

    // Widgets, for the application and for tests.
    OrluneToolbar* toolbar() const { return m_pToolbar; }
    OrluneToolbarItem* toolbarItem(ToolbarItemId eItem) const;
    QWidget* toolbarButton(ToolbarItemId eItem) const;
    QAction* menuItem(MenuItemId eItem) const;
    QAction* startClassMenuItem() const { return m_pStartClassMenuItem; }
    QAction* helpMenuItem() const { return m_pHelpMenuItem; }
    QAction* quitMenuItem() const { return m_pQuitMenuItem; }
    QAction* aboutMenuItem() const { return m_pAboutMenuItem; }
    // The About box once shown, else null.
    QWidget* aboutBox() const { return m_pAboutBox; }
    OrlunePopUpButton* demoBtn() const { return m_pDemoBtn; }
    OrlunePopUpButton* dismissUsersButton() const { return m_pDismissUsersButton; }
    OrluneSnapToIntSliderCell* zoomSlider() const { return m_pZoomSlider; }
    OrluneSplitView* splitView() const { return m_pSplitView; }
    QWidget* contentView() const { return m_pContentView; }
    QWidget* notificationAreaView() const { return m_pNotificationAreaView; }
    QWidget* sidebarView() const { return m_pSidebarView; }
    QWidget* mainContentView() const { return m_pMainContentView; }
    QLabel* numberOfStudentsTextField() const { return m_pNumberOfStudentsTextField; }
    std::shared_ptr<OrluneModelessAlerts> modelessAlert() const { return m_pModelessAlert; }
    bool isAddStudentsActive() const { return m_bAddStudentsActive; }
    bool isClassroomOpen() const { return m_bClassroomOpen; }
    double dividerPosition() const { return m_nDividerPosition; }
    bool isEmptyClassroomAlertClosedByUser() const { return m_bEmptyClassroomAlertIsClosedByUser; }
    std::shared_ptr<IClassroomManagerWindowController> classroomManageWindowController() const {
        return m_pClassroomManageWindowController;
    }

    static QString localized(const QString& strKey);

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    bool event(QEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void buildToolbar();
    void buildMenus();
    void showAbout();
    void buildContent();
    void awakeFromNib();
    void observeNotifications();
    OrluneToolbarItem* addToolbarItem(ToolbarItemId eItem, const QString& strLabel,
                                      void (TeacherMainWindowController::*action)());
    QAction* addMenuItem(QMenu* pMenu, MenuItemId eItem, const QString& strTitle, std::function<void()> action);
    void UpdateCommandUI(OrluneToolbarItem& item);
    // Runs a toolbar or menu item's action, then sets every item from the
    // features' state: a click never decides an item's check mark itself.
    void performAndRevalidate(const std::function<void()>& action);
    void applyMenuItem(QAction* pAction, MenuItemId eItem, const QString& strAction);
    void updateClassroomManagerWindow();
    void modelessAlertDidClose(const COrluneNotification& notification);
    bool confirm(const QString& strMessageKey, const QString& strButtonKey, int nCount = -1);
    void setDividerPosition(double dPosition);
    double dividerThickness() const;
    void removeStudents(const QVariantList& students, bool bTemporary, int nSource);
    void sendGridThumbnailSize();

    void notificationStartClassroom(const COrluneNotification& n);
    void notificationClassroomStateChanged(const COrluneNotification& n);
    void notificationOpenClassroom(const COrluneNotification& n);
    void notificationOpenClassroomDone(const COrluneNotification& n);
    void notificationStudentSelected(const COrluneNotification& n);
    void notificationClassroomUpdated(const COrluneNotification& n);
    void notificationFeaturesChanged(const COrluneNotification& n);
    // A demo was refused for the size of the teacher's screen: the alert
    // strip says so, with the size, until the teacher closes it or a demo
    // runs.
    void notificationDemoScreenTooLarge(const COrluneNotification& n);

    CDependencies m_deps;
    std::shared_ptr<TeacherClassroomActionsDelegate> m_pActions;
    std::shared_ptr<TeacherClassroomManagerDelegate> m_pManager;
    QString m_strCurrentClassroomId;  // null at start
    QString m_strCurrentClassroomName;
    bool m_bClassroomOpen = false;
    // How many starts the hub has announced: tells whether an open has
    // already started the class it opened.
    unsigned m_nClassStartsAnnounced = 0;
    // The display the running demo shows (the last one started).
    int m_nDemoDisplayIndex = 0;
    bool m_bClosed = false;  // once closed (the application quits), it opens nothing more
    ClassroomState m_eClassroomState = eStopped;
    bool m_bAddStudentsActive = false;
    bool m_bEmptyClassroomAlertIsClosedByUser = false;
    int m_eThumbnailZoomLevel = 0;
    double m_nDividerPosition = 0;
    double m_nSidebarWidth = 0;
    bool m_bShouldRestoreSidebarWidth = false;
    bool m_bBecameMain = false;
    bool m_bLayingOut = false;
    std::shared_ptr<OrluneModelessAlerts> m_pModelessAlert;
    // The text of the last refused demo's alert (empty: none shown yet).
    QString m_strDemoRefusedAlert;
    std::shared_ptr<IClassroomManagerWindowController> m_pClassroomManageWindowController;

    std::vector<std::unique_ptr<COrluneObserverToken>> m_vecTokens;
    std::unique_ptr<COrluneObserverToken> m_tokenAlertDidClose;

    OrluneToolbar* m_pToolbar = nullptr;
    std::map<ToolbarItemId, OrluneToolbarItem*> m_mapToolbarItems;
    std::map<MenuItemId, QAction*> m_mapMenuItems;
    QAction* m_pStartClassMenuItem = nullptr;
    QAction* m_pHelpMenuItem = nullptr;
    QAction* m_pQuitMenuItem = nullptr;
    QAction* m_pAboutMenuItem = nullptr;
    QPointer<QWidget> m_pAboutBox;
    std::vector<QMenu*> m_vecMenus;
    OrlunePopUpButton* m_pDemoBtn = nullptr;
    OrlunePopUpButton* m_pDismissUsersButton = nullptr;
    OrluneSnapToIntSliderCell* m_pZoomSlider = nullptr;
    OrluneSplitView* m_pSplitView = nullptr;
    QWidget* m_pContentView = nullptr;
    QWidget* m_pNotificationAreaView = nullptr;
    QWidget* m_pSidebarView = nullptr;
    QWidget* m_pMainContentView = nullptr;
    QLabel* m_pNumberOfStudentsTextField = nullptr;
};

}  // namespace orlune
