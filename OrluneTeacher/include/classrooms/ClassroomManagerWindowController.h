#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

#include "classrooms/IAddClassroomWindowController.h"
#include "classrooms/IClassroomManagerWindowController.h"
#include "controls/IModalAlertPresenter.h"
#include "controls/OrluneModelessAlerts.h"
#include "queue/OrluneNotificationCenter.h"
#include "hub/TeacherClassroomManagerDelegate.h"
#include "app/TeacherHelp.h"

class QLabel;
class QSplitter;
class QStandardItemModel;
class QToolButton;
class QTreeView;

namespace orlune {

class ClassroomItemController;
class EditClassroomViewController;
class OrluneCollectionView;
class OrluneToolbar;
class OrluneToolbarItem;

// The classroom manager: every stored classroom in a sidebar list (under one
// "All Classrooms" row) and in a grid of cells, with an editor pane on the
// right. The teacher opens, creates, edits, renames (in place, by Return in
// the grid) and deletes classrooms here; a missing default classroom is
// shown as an in-window alert. The window keeps no classroom data of its
// own: it asks the hub and shows what it gets. Open, Edit and Delete follow
// the classroom the main window has open and whether it runs; deleting
// always asks first. Closing the window only hides it. Main thread only.
class ClassroomManagerWindowController : public QMainWindow, public IClassroomManagerWindowController {
public:
    static constexpr double kEditorWidth = 380;
    static constexpr double kGridMinWidth = 300;
    static constexpr double kSidebarMinWidth = 140;
    static constexpr double kNarrowWidth = 680;

    struct CDependencies {
        std::shared_ptr<COrluneNotificationCenter> spCenter;     // null: the default centre
        std::shared_ptr<IModalAlertPresenter> spAlertPresenter;  // null: message boxes over this window
        // null: the new-classroom dialog
        std::function<std::shared_ptr<IAddClassroomWindowController>()> makeAddClassroomWindow;
        // Where the Help button leads.
        CTeacherHelp help;
    };

    // The panes' widths, and the sidebar width that a narrow window took
    // away and that comes back first when the window grows.
    struct CPaneLayout {
        double dSidebarWidth = 0;
        double dGridWidth = 0;
        double dEditorWidth = 0;
        bool bShouldRestoreSidebarWidth = false;
        double dSavedSidebarWidth = 0;
    };

    explicit ClassroomManagerWindowController(CDependencies dependencies, QWidget* pParent = nullptr);
    ~ClassroomManagerWindowController() override;

    // IClassroomManagerWindowController
    void setClassroomManagerDelegate(std::shared_ptr<TeacherClassroomManagerDelegate> spDelegate) override;
    bool isWindowVisible() override { return isVisible(); }
    // Loads the window's content the first time, then shows it.
    void showWindow(const QWidget* pOver = nullptr) override;
    void makeKeyAndOrderFront() override;
    void setCurrentClassroom(const QString& strClassroomId, bool bClassroomOpen, bool bClassroomStarted) override;
    void refreshContent() override;

    // What showing the window does the first time (later calls do nothing).
    void loadWindow();

    QString getSelectedClassroomId() const;
    QString getSelectedClassroomName() const;
    void updateControlsForSelectedClassroom(const QString& strClassroomId);
    void toggleEditView();
    void setEditClassroomViewCollapsed();
    void displayNoDefaultClassroomAlert();

    // Actions of the buttons and toolbar items.
    void onOpen();
    void onNewClassroom();
    void onEdit();
    void onDelete();
    void onHelp();
    void onImport() {}
    void onExport() {}

    // From the grid and the sidebar.
    void selectionIndexesChanged(const QList<int>& rows);
    void returnKeyPressed();
    void outlineViewSelectionDidChange();

    // Layout. The split spans the window, so its width is the window's.
    double dividerThickness() const;
    double constrainMinCoordinate(double dProposedMin, int nDivider) const;
    double constrainMaxCoordinate(double dProposedMax, int nDivider) const;
    // A move of a divider by the teacher.
    double constrainSplitPosition(double dProposed, int nDivider);
    void resizeSubviewsWithOldSize(double dOldWidth);
    // The resize rule: the panes before, the split's new width.
    static CPaneLayout ResizePanes(const CPaneLayout& before, double dSplitWidth, double dThickness, bool bEditOn);

    // Widgets and state, for tests.
    QSplitter* splitView() const { return m_pSlitView; }
    QTreeView* sidebar() const { return m_pSidebar; }
    OrluneCollectionView* classroomsColView() const { return m_pClassroomsColView; }
    ClassroomItemController* itemPrototype() const { return m_pItemPrototype; }
    EditClassroomViewController* editClassroomController() const { return m_pEditClassroomController; }
    QWidget* contentView() const { return m_pContentView; }
    QLabel* bottomBarTextField() const { return m_pBottomBarTextField; }
    QToolButton* editBtn() const { return m_pEditBtn; }
    QToolButton* deleteBtn() const { return m_pDeleteBtn; }
    QToolButton* openBtn() const { return m_pOpenBtn; }
    QToolButton* importBtn() const { return m_pImportBtn; }
    QToolButton* exportBtn() const { return m_pExportBtn; }
    OrluneToolbarItem* editToolbarItem() const { return m_pEditToolbarItem; }
    OrluneToolbarItem* deleteToolbarItem() const { return m_pDeleteToolbarItem; }
    OrluneToolbarItem* openToolbarItem() const { return m_pOpenToolbarItem; }
    OrluneToolbarItem* importToolbarItem() const { return m_pImportToolbarItem; }
    OrluneToolbarItem* exportToolbarItem() const { return m_pExportToolbarItem; }
    // The names of the buttons' current images.
    QString buttonImage(const QToolButton* pButton) const;
    std::shared_ptr<OrluneModelessAlerts> modelessAlert() const { return m_pModelessAlert; }
    bool isNoDefaultClassroomAlertClosedByUser() const { return m_bNoDefaultClassroomAlertIsClosedByUser; }
    bool shouldRestoreSidebarWidth() const { return m_bShouldRestoreSidebarWidth; }
    double savedSidebarWidth() const { return m_nSidebarWidth; }
    const QList<QVariantMap>& classrooms() const { return m_arrClassrooms; }
    // The sidebar's rows from the top: "All Classrooms", then one per classroom.
    int sidebarRowCount() const;
    int sidebarSelectedRow() const;
    void selectSidebarRow(int nRow);

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void buildWindow();
    QToolButton* addToolbarButton(const QString& strLabel, const QString& strImage, OrluneToolbarItem** ppItem,
                                  void (ClassroomManagerWindowController::*action)());
    void setButtonActive(QToolButton* pButton, OrluneToolbarItem* pItem, const QString& strImage, bool bActive);
    void windowWillClose();
    void notificationUpdateClassroomName(const COrluneNotification& notification);
    void modelessAlertDidClose(const COrluneNotification& notification);
    void reloadSidebar();
    QString classroomName(const QString& strClassroomId) const;
    // -1 when the alert was closed without a button.
    int runAlert(const QString& strMessage, const QStringList& buttons);
    // "Yes" (0, the default) or "No" (1, also the answer of Escape); -1 when closed.
    int runQuestion(const QString& strMessage);
    void recordHit(const QString& strAction, int nValue);
    void setPaneSizes(double dSidebar, double dGrid, double dEditor);

    CDependencies m_deps;
    std::shared_ptr<TeacherClassroomManagerDelegate> m_pClassroomManagerDelegate;
    bool m_bLoaded = false;
    QString m_strCurrentClassroomId;
    bool m_bCrtClassroomIsOpen = false;
    bool m_bCrtClassroomIsRunning = false;
    std::shared_ptr<OrluneModelessAlerts> m_pModelessAlert;
    bool m_bNoDefaultClassroomAlertIsClosedByUser = false;
    double m_nSidebarWidth = 0;
    bool m_bShouldRestoreSidebarWidth = false;
    bool m_bLayingOut = false;
    bool m_bSelectingSidebar = false;
    QList<QVariantMap> m_arrClassrooms;

    std::vector<std::unique_ptr<COrluneObserverToken>> m_vecTokens;
    std::unique_ptr<COrluneObserverToken> m_tokenAlertDidClose;

    QSplitter* m_pSlitView = nullptr;
    QTreeView* m_pSidebar = nullptr;
    QStandardItemModel* m_pSidebarModel = nullptr;
    OrluneCollectionView* m_pClassroomsColView = nullptr;
    ClassroomItemController* m_pItemPrototype = nullptr;
    EditClassroomViewController* m_pEditClassroomController = nullptr;
    QWidget* m_pContentView = nullptr;
    QWidget* m_pMainContentPane = nullptr;
    QLabel* m_pBottomBarTextField = nullptr;
    OrluneToolbar* m_pToolbar = nullptr;
    QToolButton* m_pEditBtn = nullptr;
    QToolButton* m_pDeleteBtn = nullptr;
    QToolButton* m_pOpenBtn = nullptr;
    QToolButton* m_pImportBtn = nullptr;
    QToolButton* m_pExportBtn = nullptr;
    OrluneToolbarItem* m_pEditToolbarItem = nullptr;
    OrluneToolbarItem* m_pDeleteToolbarItem = nullptr;
    OrluneToolbarItem* m_pOpenToolbarItem = nullptr;
    OrluneToolbarItem* m_pImportToolbarItem = nullptr;
    OrluneToolbarItem* m_pExportToolbarItem = nullptr;
};

}  // namespace orlune
