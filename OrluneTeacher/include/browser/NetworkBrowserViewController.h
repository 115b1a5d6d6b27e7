#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controls/IModalAlertPresenter.h"
#include "browser/INetworkBrowserHost.h"
#include "browser/INetworkBrowserViewController.h"
#include "browser/NetworkBrowserAttributedTextField.h"
#include "FixedSplitViewDelegate.h"
#include "OrluneCollectionView.h"
#include "OrluneCollectionViewDelegate.h"
#include "queue/OrluneNotificationCenter.h"

class QMimeData;
class QTimer;
class QVariantAnimation;

namespace orlune {

// The add-students pane beside the grid: the computers the network discovery
// finds, narrowed by a search field, dragged onto the grid to make them
// students of the open classroom; and an add-computer link that adds a
// computer the discovery did not find by the name typed in the search field.
//
// The list follows "NotificationNetworkMachineFound" and
// "NotificationNetworkMachineLost": one network machine dictionary per host
// name (exact comparison), its "MachineServiceCounter" counting the found
// reports not yet matched by a lost one, so a computer seen under two
// services stays until both are lost. Students of the grid and the teacher's
// own computer (without regard to case) are never listed.
//
// The typed name is looked up on a worker thread (the system resolver can
// take seconds); the link stays disabled until the answer, and an answer
// that comes after the pane was closed is dropped. Everything else runs on
// the main thread.
class NetworkBrowserViewController : public INetworkBrowserViewController,
                                     public NetworkBrowserAttributedTextFieldDelegate,
                                     public std::enable_shared_from_this<NetworkBrowserViewController> {
public:
    // The IPv4 address of a computer name in network byte order, 0 when the
    // name does not resolve. Called on the worker thread; it may block.
    using Resolver = std::function<std::uint32_t(const std::string& strName)>;

    struct CDependencies {
        std::shared_ptr<COrluneNotificationCenter> spCenter;     // null: the default centre
        std::shared_ptr<IModalAlertPresenter> spAlertPresenter;  // null: message boxes over the main window
        Resolver resolver;                                       // null: the system resolver
        int nShowAddComputerDelayMs = 2000;
    };

    static constexpr int kAddComputerAnimationMs = 200;

    static std::shared_ptr<NetworkBrowserViewController> Create(CDependencies deps);
    ~NetworkBrowserViewController() override;

    void setHost(std::shared_ptr<INetworkBrowserHost> spHost) { m_spHost = std::move(spHost); }

    // INetworkBrowserViewController
    QWidget* view() override;
    void clearSelection() override;
    // Empties the list; a lookup still running is forgotten.
    void clear() override;
    void forgetFoundMachines() override;
    void filterOut() override;
    void updateNetworkBrowserCollectionViewContent() override;
    double getWidth() override;
    double getMinWidth() override;

    bool isHidden() const;
    // Hiding also hides the add-computer panel and forgets a running lookup.
    void setHidden(bool bHidden);

    // The search field's text changed.
    void controlTextDidChange() { updateNetworkBrowserCollectionViewContent(); }
    void notificationNetworkMachineFound(const COrluneNotification& notification);
    void notificationNetworkMachineLost(const COrluneNotification& notification);
    // Without network browsing the pane says so above the (empty) list.
    void notificationNetworkBrowsingState(const COrluneNotification& notification);

    // Drag source. Another collection view gets no payload.
    bool canDragItemsAtIndexes(OrluneCollectionView& view, const QList<int>& rows);
    // The machines selected in the list (nRow is not used), after which the
    // selection is cleared; null for another view.
    std::unique_ptr<QMimeData> pasteboardWriterForItemAtIndex(OrluneCollectionView& view, int nRow);
    // Replaces the pasteboard's content by the machines at rows.
    bool writeItemsAtIndexes(OrluneCollectionView& view, const QList<int>& rows, QMimeData& pasteboard);

    // The add-computer panel under the list.
    void showAddComputerViewWithDelay();
    void cancelShowAddComputerView();
    void showAddComputerView();
    void hideAddComputerView();
    void needsUpdateBottomConstraint() override;
    // The link was clicked: looks the typed name up and adds the computer.
    void networkBrowserAttributedTextFieldAction() override;

    // Keeps hyphen, space, ASCII letters and digits, turns spaces into
    // hyphens and then every "--" into "-" in one pass.
    static QString localNetworkName(const QString& strTyped);
    // Blocks; 0 for an empty name or one that does not resolve.
    std::uint32_t resolveLocalNetworkName(const QString& strName) const;
    // Whether text contains part, without regard to case and diacritics.
    static bool containsIgnoringCaseAndDiacritics(const QString& strText, const QString& strPart);

    // State, for the main window and tests.
    const QList<QVariantMap>& machines() const { return m_arrNetworkMachines; }
    const QList<QVariantMap>& shownMachines() const { return m_arrShownMachines; }
    bool isAddComputersViewShowing() const { return m_bAddComputersViewShowing; }
    bool isShowAddComputerViewScheduled() const;
    // The bottom constraint's constant: 0 shows the panel, minus its height hides it.
    double bottomConstraint() const { return m_dBottomConstraint; }
    bool isResolving() const { return m_bResolving; }
    // Answers of the worker received so far, dropped ones included.
    unsigned answersReceived() const { return m_nAnswersReceived; }
    QLineEdit* searchNetworkMachinesField() const { return m_pSearchField; }
    OrluneCollectionView* networkBrowserCollectionView() const { return m_pCollectionView; }
    NetworkBrowserAttributedTextField* textFieldAddComputer() const { return m_pTextFieldAddComputer; }
    QWidget* addComputerView() const { return m_pAddComputerView; }
    QLabel* noBrowsingLabel() const { return m_pNoBrowsingLabel; }

private:
    class CViewDelegate;
    class CListView;
    class CSearchPane;
    class CListArea;
    class CHideFilter;

    explicit NetworkBrowserViewController(CDependencies deps);
    void awakeFromNib();
    void observe(const QString& strName, void (NetworkBrowserViewController::*handler)(const COrluneNotification&));
    void refreshView();
    void updateLinkState();
    double addComputerViewHeight() const;
    void setBottomConstraint(double dConstant);
    void layoutAddComputerView();
    QStringList namesToFilterOut() const;
    QVariantList machinesAt(const QList<int>& rows) const;
    // The worker's answer, on the main thread.
    void nameResolved(std::uint64_t nLookup, const QString& strTyped, const QString& strClassroomId, std::uint32_t nIp);
    void forgetLookup();

    CDependencies m_deps;
    std::shared_ptr<INetworkBrowserHost> m_spHost;
    QList<QVariantMap> m_arrNetworkMachines;
    QList<QVariantMap> m_arrShownMachines;
    bool m_bAddComputersViewShowing = false;
    double m_dBottomConstraint = 0;
    bool m_bResolving = false;
    // Bumped when a lookup starts and when it is forgotten: an answer
    // carrying another number is dropped.
    std::uint64_t m_nLookup = 0;
    unsigned m_nAnswersReceived = 0;
    std::thread m_resolverThread;

    // Owned until a window adopts the pane; then the window deletes it.
    std::unique_ptr<FixedSplitViewDelegate> m_upPane;
    QPointer<FixedSplitViewDelegate> m_pNewtworkBrowserSplitView;
    QPointer<QLineEdit> m_pSearchField;
    QPointer<QLabel> m_pNoBrowsingLabel;
    QPointer<OrluneCollectionView> m_pCollectionView;
    QPointer<QWidget> m_pAddComputerView;
    QPointer<NetworkBrowserAttributedTextField> m_pTextFieldAddComputer;
    QPointer<QTimer> m_pShowTimer;
    QPointer<QVariantAnimation> m_pAnimation;
    std::vector<std::unique_ptr<COrluneObserverToken>> m_vecTokens;
};

}  // namespace orlune
