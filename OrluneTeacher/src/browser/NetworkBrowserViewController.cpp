#include "browser/NetworkBrowserViewController.h"

#include <QDrag>
#include <QEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <arpa/inet.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "controls/CMessageBoxAlertPresenter.h"
#include "FixedSplitViewDelegate.h"
#include "browser/NetworkMachineDragPayload.h"
#include "browser/NetworkMachineItemController.h"
#include "OrluneCollectionView.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "queue/OrluneMainQueue.h"
#include "OrluneNetworkHelpers.h"
#include "logging/OrluneSystemLog.h"
#include "hub/TeacherClassroomManagerDelegate.h"
#include "app/TeacherLocalizedText.h"
#include "hub/TeacherNotifications.h"

namespace orlune {

namespace tn = teacher_notifications;

namespace {

const QString kAllowedCharacters = QStringLiteral("- abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

QString HostName(const QVariantMap& machine) {
    return machine.value(tn::kMachineHostName).toString();
}

// Case folded, decomposed, without combining marks.
QString FoldForSearch(const QString& strText) {
    const QString strDecomposed = strText.normalized(QString::NormalizationForm_D);
    QString strFolded;
    strFolded.reserve(strDecomposed.size());
    for (const QChar c : strDecomposed) {
        if (!c.isMark())
            strFolded.append(c);
    }
    return strFolded.toCaseFolded();
}

bool ContainsIgnoringCase(const QStringList& names, const QString& strName) {
    return std::any_of(names.begin(), names.end(),
                       [&](const QString& s) { return s.compare(strName, Qt::CaseInsensitive) == 0; });
}

std::uint32_t SystemResolver(const std::string& strName) {
    std::uint32_t nIp = 0;
    std::string strText;
    return GetComputerByName(strName, nIp, strText) ? nIp : 0;
}

}  // namespace

// The view keeps its delegate alive; this one only forwards, so that the
// view never keeps the browser alive. Selection and Return do nothing.
class NetworkBrowserViewController::CViewDelegate : public OrluneCollectionViewDelegate {};

// The list as a drag source: the payload comes from the browser.
class NetworkBrowserViewController::CListView : public OrluneCollectionView {
public:
    explicit CListView(std::weak_ptr<NetworkBrowserViewController> wpBrowser) : m_wpBrowser(std::move(wpBrowser)) {
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
        setDefaultDropAction(Qt::CopyAction);
        useGrayHighlight();
    }

protected:
    void startDrag(Qt::DropActions supportedActions) override {
        (void)supportedActions;
        auto spBrowser = m_wpBrowser.lock();
        const QList<int> rows = selectionIndexes();
        if (!spBrowser || rows.isEmpty() || !spBrowser->canDragItemsAtIndexes(*this, rows))
            return;
        std::unique_ptr<QMimeData> upData = ORLUNE_GUARDED(std::unique_ptr<QMimeData>(), [&] {
            return spBrowser->pasteboardWriterForItemAtIndex(*this, rows.first());
        });
        if (!upData)
            return;
        auto* pDrag = new QDrag(this);  // Qt deletes the drag when it ends
        pDrag->setMimeData(upData.release());
        pDrag->exec(Qt::CopyAction, Qt::CopyAction);
    }

private:
    std::weak_ptr<NetworkBrowserViewController> m_wpBrowser;
};

// The list with the add-computer panel over its bottom edge; the panel's
// place follows the bottom constraint.
class NetworkBrowserViewController::CListArea : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onLayout;

protected:
    void resizeEvent(QResizeEvent* pEvent) override {
        QWidget::resizeEvent(pEvent);
        if (onLayout)
            onLayout();
    }
};

// The search field with the note below it, above the list. The split keeps
// this pane's height as it is, so the pane sets it itself: as high as its
// content needs at its width, the note wrapped to that width and shown
// whole, whether it came before or after the pane was laid out.
class NetworkBrowserViewController::CSearchPane : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent* pEvent) override {
        QWidget::resizeEvent(pEvent);
        fitHeight();
    }
    bool event(QEvent* pEvent) override {
        const bool bHandled = QWidget::event(pEvent);
        if (pEvent->type() == QEvent::LayoutRequest)
            fitHeight();
        return bHandled;
    }

private:
    void fitHeight() {
        const QLayout* pLayout = layout();
        if (!pLayout)
            return;
        const int nNeeded =
            pLayout->hasHeightForWidth() ? pLayout->totalHeightForWidth(width()) : pLayout->totalSizeHint().height();
        if (nNeeded > 0 && (minimumHeight() != nNeeded || maximumHeight() != nNeeded))
            setFixedHeight(nNeeded);
    }
};

// The main window hides the pane by hiding its sidebar: the add-computer
// panel goes with it and a lookup under way is forgotten. Spontaneous hides
// (the window minimised) change nothing.
class NetworkBrowserViewController::CHideFilter : public QObject {
public:
    CHideFilter(std::weak_ptr<NetworkBrowserViewController> wpBrowser, QObject* pParent)
        : QObject(pParent), m_wpBrowser(std::move(wpBrowser)) {}

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
        if (pEvent->type() == QEvent::Hide && !pEvent->spontaneous()) {
            if (auto spBrowser = m_wpBrowser.lock()) {
                ORLUNE_GUARDED_VOID([&] {
                    spBrowser->cancelShowAddComputerView();
                    spBrowser->hideAddComputerView();
                    spBrowser->forgetLookup();
                    spBrowser->updateLinkState();
                });
            }
        }
        return QObject::eventFilter(pWatched, pEvent);
    }

private:
    std::weak_ptr<NetworkBrowserViewController> m_wpBrowser;
};

std::shared_ptr<NetworkBrowserViewController> NetworkBrowserViewController::Create(CDependencies deps) {
    std::shared_ptr<NetworkBrowserViewController> spBrowser(new NetworkBrowserViewController(std::move(deps)));
    spBrowser->awakeFromNib();
    return spBrowser;
}

NetworkBrowserViewController::NetworkBrowserViewController(CDependencies deps) : m_deps(std::move(deps)) {
    if (!m_deps.spCenter)
        m_deps.spCenter = COrluneNotificationCenter::defaultCenter();
    if (!m_deps.resolver)
        m_deps.resolver = SystemResolver;
}

NetworkBrowserViewController::~NetworkBrowserViewController() {
    m_vecTokens.clear();
    if (m_pAnimation)
        m_pAnimation->stop();
    if (m_pShowTimer)
        m_pShowTimer->stop();
    // A lookup under way ends within the resolver's own time-out; its answer
    // finds no browser.
    if (m_resolverThread.joinable())
        m_resolverThread.join();
    // A window that adopted the pane deletes it (or already has).
    if (!m_pNewtworkBrowserSplitView || m_pNewtworkBrowserSplitView->parent())
        (void)m_upPane.release();
}

void NetworkBrowserViewController::observe(const QString& strName,
                                           void (NetworkBrowserViewController::*handler)(const COrluneNotification&)) {
    m_vecTokens.push_back(m_deps.spCenter->addObserver(strName, nullptr, [this, handler](const COrluneNotification& n) {
        ORLUNE_GUARDED_VOID([&] { (this->*handler)(n); });
    }));
}

void NetworkBrowserViewController::awakeFromNib() {
    observe(tn::kNetworkMachineFound, &NetworkBrowserViewController::notificationNetworkMachineFound);
    observe(tn::kNetworkMachineLost, &NetworkBrowserViewController::notificationNetworkMachineLost);
    observe(tn::kNetworkBrowsingState, &NetworkBrowserViewController::notificationNetworkBrowsingState);

    m_upPane = std::make_unique<FixedSplitViewDelegate>(Qt::Vertical);
    m_pNewtworkBrowserSplitView = m_upPane.get();
    m_pNewtworkBrowserSplitView->setObjectName(QStringLiteral("newtworkBrowserSplitView"));

    auto* pSearchPane = new CSearchPane;  // adopted by the split below
    auto* pSearchLayout = new QVBoxLayout(pSearchPane);
    pSearchLayout->setContentsMargins(6, 6, 6, 6);
    m_pSearchField = new QLineEdit(pSearchPane);
    m_pSearchField->setObjectName(QStringLiteral("searchNetworkMachinesField"));
    m_pSearchField->setClearButtonEnabled(true);
    m_pSearchField->setPlaceholderText(CTeacherLocalizedText::text(QStringLiteral("ID_SEARCH_COMPUTERS")));
    pSearchLayout->addWidget(m_pSearchField);
    m_pNoBrowsingLabel =
        new QLabel(CTeacherLocalizedText::text(QStringLiteral("ID_TEXT_NO_NETWORK_BROWSING")), pSearchPane);
    m_pNoBrowsingLabel->setObjectName(QStringLiteral("noNetworkBrowsingLabel"));
    m_pNoBrowsingLabel->setWordWrap(true);
    m_pNoBrowsingLabel->hide();
    pSearchLayout->addWidget(m_pNoBrowsingLabel);
    // The widgets may outlive the browser (a window adopts the pane), so
    // their callbacks hold it weakly.
    QObject::connect(m_pSearchField, &QLineEdit::textChanged, m_pSearchField, [wpSelf = weak_from_this()] {
        if (auto spSelf = wpSelf.lock())
            ORLUNE_GUARDED_VOID([&] { spSelf->controlTextDidChange(); });
    });

    auto* pListArea = new CListArea;  // adopted by the split below
    auto* pListView = new CListView(weak_from_this());
    pListView->setParent(pListArea);
    m_pCollectionView = pListView;
    m_pCollectionView->setObjectName(QStringLiteral("networkBrowserCollectionView"));
    m_pCollectionView->setUniformItemSizes(true);
    m_pCollectionView->setItemDelegate(new NetworkMachineItemController(m_pCollectionView));
    auto* pListLayout = new QVBoxLayout(pListArea);
    pListLayout->setContentsMargins(0, 0, 0, 0);
    pListLayout->addWidget(m_pCollectionView);

    // Above the list, outside the layout: it slides in from below.
    m_pAddComputerView = new QWidget(pListArea);
    m_pAddComputerView->setObjectName(QStringLiteral("addComputerView"));
    m_pAddComputerView->setAutoFillBackground(true);
    QPalette palette = m_pAddComputerView->palette();
    palette.setColor(QPalette::Window, QColor(230, 232, 234));
    m_pAddComputerView->setPalette(palette);
    auto* pPanelLayout = new QVBoxLayout(m_pAddComputerView);
    pPanelLayout->setContentsMargins(10, 8, 10, 8);
    m_pTextFieldAddComputer = new NetworkBrowserAttributedTextField(m_pAddComputerView);
    m_pTextFieldAddComputer->setObjectName(QStringLiteral("textFieldAddComputer"));
    m_pTextFieldAddComputer->setCustomDelegate(weak_from_this());
    pPanelLayout->addWidget(m_pTextFieldAddComputer);
    pListArea->onLayout = [wpSelf = weak_from_this()] {
        if (auto spSelf = wpSelf.lock())
            spSelf->layoutAddComputerView();
    };

    m_pNewtworkBrowserSplitView->setPanes(pSearchPane, pListArea);
    // Parented to the pane, which deletes it.
    m_pNewtworkBrowserSplitView->installEventFilter(new CHideFilter(weak_from_this(), m_pNewtworkBrowserSplitView));

    m_pShowTimer = new QTimer(m_pNewtworkBrowserSplitView);
    m_pShowTimer->setSingleShot(true);
    m_pShowTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_pShowTimer, &QTimer::timeout, m_pShowTimer, [wpSelf = weak_from_this()] {
        if (auto spSelf = wpSelf.lock())
            ORLUNE_GUARDED_VOID([&] { spSelf->showAddComputerView(); });
    });
    m_pAnimation = new QVariantAnimation(m_pNewtworkBrowserSplitView);
    m_pAnimation->setDuration(kAddComputerAnimationMs);
    QObject::connect(m_pAnimation, &QVariantAnimation::valueChanged, m_pAnimation,
                     [wpSelf = weak_from_this()](const QVariant& value) {
                         if (auto spSelf = wpSelf.lock())
                             spSelf->setBottomConstraint(value.toDouble());
                     });

    updateNetworkBrowserCollectionViewContent();
    m_pCollectionView->setCollectionDelegate(std::make_shared<CViewDelegate>());

    m_bAddComputersViewShowing = false;
    COrluneMainQueue::After(500, [wpSelf = weak_from_this()] {
        if (auto spSelf = wpSelf.lock())
            spSelf->hideAddComputerView();
    });
    hideAddComputerView();
}

QWidget* NetworkBrowserViewController::view() {
    return m_pNewtworkBrowserSplitView;
}

// ---- list ------------------------------------------------------------------

void NetworkBrowserViewController::refreshView() {
    updateNetworkBrowserCollectionViewContent();
}

void NetworkBrowserViewController::clear() {
    forgetLookup();
    forgetFoundMachines();
}

void NetworkBrowserViewController::forgetFoundMachines() {
    m_arrNetworkMachines.clear();
    refreshView();
}

void NetworkBrowserViewController::clearSelection() {
    if (m_pCollectionView)
        m_pCollectionView->setSelectionIndexes({});
}

QStringList NetworkBrowserViewController::namesToFilterOut() const {
    return m_spHost ? m_spHost->getMachineNamesToFilterOut() : QStringList();
}

void NetworkBrowserViewController::updateNetworkBrowserCollectionViewContent() {
    const QString strSearch = m_pSearchField ? m_pSearchField->text() : QString();
    if (strSearch.isEmpty()) {
        m_arrShownMachines = m_arrNetworkMachines;
    } else {
        m_arrShownMachines.clear();
        for (const QVariantMap& machine : m_arrNetworkMachines) {
            if (containsIgnoringCaseAndDiacritics(HostName(machine), strSearch))
                m_arrShownMachines.push_back(machine);
        }
        if (m_arrShownMachines.isEmpty())
            showAddComputerViewWithDelay();
        else
            cancelShowAddComputerView();
    }
    updateLinkState();
    if (m_pCollectionView)
        m_pCollectionView->setContent(m_arrShownMachines);
}

void NetworkBrowserViewController::updateLinkState() {
    if (!m_pTextFieldAddComputer)
        return;
    const bool bTyped = m_pSearchField && !m_pSearchField->text().isEmpty();
    if (bTyped && !m_bResolving)
        m_pTextFieldAddComputer->enableAction();
    else
        m_pTextFieldAddComputer->disableAction();
}

bool NetworkBrowserViewController::containsIgnoringCaseAndDiacritics(const QString& strText, const QString& strPart) {
    return FoldForSearch(strText).contains(FoldForSearch(strPart));
}

void NetworkBrowserViewController::notificationNetworkMachineFound(const COrluneNotification& notification) {
    const QString strName = HostName(notification.mapInfo);
    if (strName.isEmpty()) {
        LogWarning("NetworkBrowserViewController::notificationNetworkMachineFound - a machine without a name");
        return;
    }
    for (QVariantMap& machine : m_arrNetworkMachines) {
        if (HostName(machine) == strName) {
            const unsigned nCounter = machine.value(tn::kMachineServiceCounter).toUInt();
            machine.insert(tn::kMachineServiceCounter,
                           QVariant::fromValue<ushort>(static_cast<ushort>(std::min(nCounter + 1, 0xFFFFu))));
            return;
        }
    }
    if (ContainsIgnoringCase(namesToFilterOut(), strName))
        return;
    m_arrNetworkMachines.push_back(notification.mapInfo);
    refreshView();
}

void NetworkBrowserViewController::notificationNetworkBrowsingState(const COrluneNotification& notification) {
    if (m_pNoBrowsingLabel)
        m_pNoBrowsingLabel->setVisible(!notification.mapInfo.value(tn::kNetworkBrowsingAvailable).toBool());
}

void NetworkBrowserViewController::notificationNetworkMachineLost(const COrluneNotification& notification) {
    const QString strName = HostName(notification.mapInfo);
    for (auto it = m_arrNetworkMachines.begin(); it != m_arrNetworkMachines.end(); ++it) {
        if (HostName(*it) != strName)
            continue;
        const unsigned nCounter = it->value(tn::kMachineServiceCounter).toUInt();
        if (nCounter <= 1) {
            m_arrNetworkMachines.erase(it);
            refreshView();
        } else {
            it->insert(tn::kMachineServiceCounter, QVariant::fromValue<ushort>(static_cast<ushort>(nCounter - 1)));
        }
        return;
    }
}

void NetworkBrowserViewController::filterOut() {
    const QStringList names = namesToFilterOut();
    m_arrNetworkMachines.erase(
        std::remove_if(m_arrNetworkMachines.begin(), m_arrNetworkMachines.end(),
                       [&](const QVariantMap& m) { return ContainsIgnoringCase(names, HostName(m)); }),
        m_arrNetworkMachines.end());
    refreshView();
}

double NetworkBrowserViewController::getWidth() {
    return m_pNewtworkBrowserSplitView ? m_pNewtworkBrowserSplitView->width() : 0;
}

double NetworkBrowserViewController::getMinWidth() {
    return NetworkMachineItemController::itemSize().width();
}

bool NetworkBrowserViewController::isHidden() const {
    return !m_pNewtworkBrowserSplitView || m_pNewtworkBrowserSplitView->isHidden();
}

void NetworkBrowserViewController::setHidden(bool bHidden) {
    if (!m_pNewtworkBrowserSplitView)
        return;
    m_pNewtworkBrowserSplitView->setHidden(bHidden);
    if (bHidden) {
        cancelShowAddComputerView();
        hideAddComputerView();
        forgetLookup();
        updateLinkState();
    }
}

// ---- dragging --------------------------------------------------------------

bool NetworkBrowserViewController::canDragItemsAtIndexes(OrluneCollectionView& view, const QList<int>& rows) {
    (void)view;
    (void)rows;
    return true;
}

QVariantList NetworkBrowserViewController::machinesAt(const QList<int>& rows) const {
    QVariantList machines;
    for (int nRow : rows) {
        if (nRow >= 0 && nRow < m_arrShownMachines.size())
            machines.push_back(m_arrShownMachines.at(nRow));
    }
    return machines;
}

std::unique_ptr<QMimeData> NetworkBrowserViewController::pasteboardWriterForItemAtIndex(OrluneCollectionView& view,
                                                                                        int nRow) {
    (void)nRow;
    if (&view != m_pCollectionView.data())
        return nullptr;
    auto upData = std::make_unique<QMimeData>();
    upData->setData(QString::fromLatin1(NetworkMachineDragPayload::kMimeType),
                    NetworkMachineDragPayload::encode(machinesAt(m_pCollectionView->selectionIndexes())));
    clearSelection();
    return upData;
}

bool NetworkBrowserViewController::writeItemsAtIndexes(OrluneCollectionView& view, const QList<int>& rows,
                                                       QMimeData& pasteboard) {
    if (&view != m_pCollectionView.data())
        return false;
    pasteboard.clear();
    pasteboard.setData(QString::fromLatin1(NetworkMachineDragPayload::kMimeType),
                       NetworkMachineDragPayload::encode(machinesAt(rows)));
    return true;
}

// ---- add-computer panel ----------------------------------------------------

double NetworkBrowserViewController::addComputerViewHeight() const {
    if (!m_pAddComputerView)
        return 0;
    const int nWidth = m_pAddComputerView->parentWidget() ? m_pAddComputerView->parentWidget()->width() : 0;
    const int nHeight = m_pAddComputerView->layout() ? m_pAddComputerView->layout()->totalHeightForWidth(nWidth) : -1;
    return nHeight > 0 ? nHeight : m_pAddComputerView->sizeHint().height();
}

void NetworkBrowserViewController::setBottomConstraint(double dConstant) {
    m_dBottomConstraint = dConstant;
    layoutAddComputerView();
}

void NetworkBrowserViewController::layoutAddComputerView() {
    if (!m_pAddComputerView || !m_pAddComputerView->parentWidget())
        return;
    const QWidget* pArea = m_pAddComputerView->parentWidget();
    const int nHeight = static_cast<int>(addComputerViewHeight());
    // The panel's bottom edge sits the constant above the list's bottom edge.
    const int nY = pArea->height() - nHeight + static_cast<int>(-m_dBottomConstraint);
    m_pAddComputerView->setGeometry(0, nY, pArea->width(), nHeight);
    m_pAddComputerView->raise();
}

bool NetworkBrowserViewController::isShowAddComputerViewScheduled() const {
    return m_pShowTimer && m_pShowTimer->isActive();
}

void NetworkBrowserViewController::showAddComputerViewWithDelay() {
    cancelShowAddComputerView();
    if (!m_bAddComputersViewShowing && m_pShowTimer)
        m_pShowTimer->start(m_deps.nShowAddComputerDelayMs);
}

void NetworkBrowserViewController::cancelShowAddComputerView() {
    if (m_pShowTimer)
        m_pShowTimer->stop();
}

void NetworkBrowserViewController::showAddComputerView() {
    const double dHidden = -addComputerViewHeight();
    setBottomConstraint(dHidden);
    if (m_pAnimation) {
        m_pAnimation->stop();
        m_pAnimation->setStartValue(dHidden);
        m_pAnimation->setEndValue(0.0);
        m_pAnimation->start();
    }
    m_bAddComputersViewShowing = true;
}

void NetworkBrowserViewController::hideAddComputerView() {
    if (m_pAnimation)
        m_pAnimation->stop();
    setBottomConstraint(-addComputerViewHeight());
    m_bAddComputersViewShowing = false;
}

void NetworkBrowserViewController::needsUpdateBottomConstraint() {
    if (!m_bAddComputersViewShowing)
        setBottomConstraint(-addComputerViewHeight());
    else
        layoutAddComputerView();
}

// ---- adding a computer by name ----------------------------------------------

namespace {

// Text that reads as an IPv4 address is that address, in network order:
// cleaned like a name it would lose its dots and name another one.
std::optional<std::uint32_t> TypedIPv4Address(const QString& strTyped) {
    in_addr address{};
    if (::inet_pton(AF_INET, strTyped.trimmed().toStdString().c_str(), &address) != 1)
        return std::nullopt;
    return address.s_addr;
}

}  // namespace

QString NetworkBrowserViewController::localNetworkName(const QString& strTyped) {
    QString strName;
    for (const QChar c : strTyped) {
        if (kAllowedCharacters.contains(c))
            strName.append(c);
    }
    strName.replace(QLatin1Char(' '), QLatin1Char('-'));
    strName.replace(QStringLiteral("--"), QStringLiteral("-"));
    return strName;
}

std::uint32_t NetworkBrowserViewController::resolveLocalNetworkName(const QString& strName) const {
    if (strName.isEmpty())
        return 0;
    return m_deps.resolver(strName.toUtf8().toStdString());
}

void NetworkBrowserViewController::forgetLookup() {
    if (m_bResolving)
        LogInfo(
            "NetworkBrowserViewController - the pane closed while a name was looked up; its answer will be dropped");
    ++m_nLookup;
    m_bResolving = false;
}

void NetworkBrowserViewController::networkBrowserAttributedTextFieldAction() {
    if (m_bResolving || !m_pSearchField)
        return;
    if (!m_spHost) {
        LogError("NetworkBrowserViewController::networkBrowserAttributedTextFieldAction - no main window");
        return;
    }
    const QStringList names = m_spHost->getStudentNames();
    WriteSystemLog("student names: (" + names.join(QStringLiteral(", ")).toStdString() + ")");
    const QString strTyped = m_pSearchField->text();
    const std::optional<std::uint32_t> typedAddress = TypedIPv4Address(strTyped);
    const QString strName = typedAddress ? QString() : localNetworkName(strTyped);
    if (names.contains(strTyped, Qt::CaseInsensitive)) {
        WriteSystemLog("student is already in class");
        return;
    }
    const QString strClassroomId = m_spHost->getCurrentClassroomId();
    m_bResolving = true;
    const std::uint64_t nLookup = ++m_nLookup;
    updateLinkState();
    // The former lookup has posted its answer, so its thread is ending.
    if (m_resolverThread.joinable())
        m_resolverThread.join();
    m_resolverThread = std::thread([wpSelf = weak_from_this(), resolver = m_deps.resolver, strName, strTyped,
                                    strClassroomId, nLookup, typedAddress] {
        std::uint32_t nIp = typedAddress.value_or(0);
        ORLUNE_GUARDED_VOID([&] {
            const std::string strUtf8 = strName.toUtf8().toStdString();
            if (strUtf8.empty())
                return;
            nIp = resolver(strUtf8);
            if (nIp == 0)
                nIp = resolver(strUtf8 + ".local");
        });
        COrluneMainQueue::Post([wpSelf, strTyped, strClassroomId, nLookup, nIp] {
            if (auto spSelf = wpSelf.lock())
                spSelf->nameResolved(nLookup, strTyped, strClassroomId, nIp);
        });
    });
}

void NetworkBrowserViewController::nameResolved(std::uint64_t nLookup, const QString& strTyped,
                                                const QString& strClassroomId, std::uint32_t nIp) {
    ++m_nAnswersReceived;
    if (nLookup != m_nLookup) {
        LogInfo("NetworkBrowserViewController - a late answer for a closed pane was dropped");
        return;
    }
    m_bResolving = false;
    updateLinkState();
    if (nIp == 0) {
        auto spPresenter = m_deps.spAlertPresenter;
        if (!spPresenter)
            spPresenter = std::make_shared<CMessageBoxAlertPresenter>(m_spHost ? m_spHost->getMainWindow() : nullptr);
        spPresenter->runModal(
            CTeacherLocalizedText::text(QStringLiteral("ID_TEXT_ALERT_COMPUTER_NOT_FOUND")).arg(strTyped),
            {CTeacherLocalizedText::text(QStringLiteral("ID_OK"))});
        return;
    }
    auto spHub = m_spHost ? m_spHost->getClassroomManagerDelegate() : nullptr;
    if (!spHub) {
        LogError("NetworkBrowserViewController::nameResolved - no classroom manager");
        return;
    }
    if (m_spHost->getCurrentClassroomId() != strClassroomId) {
        LogWarning("NetworkBrowserViewController::nameResolved - another classroom was opened meanwhile; not added");
        return;
    }
    QVariantMap mapStudent{{QStringLiteral("StudentName"), strTyped},
                           {QStringLiteral("StudentIP"), QVariant::fromValue<uint>(nIp)},
                           {QStringLiteral("StudentMAC"), QVariant::fromValue<qulonglong>(0)},
                           {tn::kStudentMCSId, 0},
                           {QStringLiteral("StudentIsAddedByTeacher"), true},
                           {QStringLiteral("StudentIsConnected"), false}};
    if (!spHub->addStudentToClassroom(strClassroomId, mapStudent)) {
        LogError("NetworkBrowserViewController::nameResolved - the classroom did not take the computer");
        return;
    }
    m_deps.spCenter->post(tn::kAddClassStudent, nullptr, mapStudent);
    spHub->saveClassroomToStorage(strClassroomId);
}

}  // namespace orlune
