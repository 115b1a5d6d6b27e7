#include "classrooms/ClassroomManagerWindowController.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QSplitter>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "classrooms/AddClassroomWindowController.h"
#include "classrooms/ClassroomItemController.h"
#include "controls/CMessageBoxAlertPresenter.h"
#include "classrooms/EditClassroomViewController.h"
#include "IOrluneEntityClassroom.h"
#include "OrluneCollectionView.h"
#include "OrluneCollectionViewDelegate.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "conversions/OrluneQtStringConversions.h"
#include "OrluneToolbar.h"
#include "OrluneToolbarItem.h"
#include "WindowPlacement.h"
#include "app/TeacherImages.h"
#include "app/TeacherLocalizedText.h"
#include "hub/TeacherNotifications.h"

namespace orlune {

namespace {

namespace tn = teacher_notifications;

const QString kAllClassrooms = QStringLiteral("All Classrooms");
const QString kHitCategory = QStringLiteral("classroomManager");
const char* const kImageProperty = "orluneImage";
constexpr int kGuidRole = Qt::UserRole + 1;
// The confirmations put the button that changes nothing first: it is what
// Escape and the default button of a message box press.
constexpr int kConfirmed = 1;
// A question with "Yes" first: Return answers yes, Escape no.
constexpr int kYes = 0;
constexpr int kNo = 1;
constexpr int kInitialWidth = 960;
constexpr int kInitialHeight = 600;
constexpr int kInitialSidebarWidth = 180;

// Hands the grid's reports to the window while it exists; the grid keeps
// this object, not the window.
class CGridDelegate : public OrluneCollectionViewDelegate {
public:
    explicit CGridDelegate(ClassroomManagerWindowController* pWindow) : m_pWindow(pWindow) {}
    void selectionIndexesChanged(OrluneCollectionView& view, const QList<int>& rows) override {
        (void)view;
        if (m_pWindow)
            m_pWindow->selectionIndexesChanged(rows);
    }
    void returnKeyPressed() override {
        if (m_pWindow)
            m_pWindow->returnKeyPressed();
    }

private:
    QPointer<ClassroomManagerWindowController> m_pWindow;
};

}  // namespace

ClassroomManagerWindowController::ClassroomManagerWindowController(CDependencies dependencies, QWidget* pParent)
    : QMainWindow(pParent), m_deps(std::move(dependencies)) {
    if (!m_deps.spCenter)
        m_deps.spCenter = COrluneNotificationCenter::defaultCenter();
    setWindowTitle(QStringLiteral("Classrooms"));
    resize(kInitialWidth, kInitialHeight);
    buildWindow();
}

ClassroomManagerWindowController::~ClassroomManagerWindowController() {
    m_tokenAlertDidClose.reset();
    m_vecTokens.clear();
    if (m_pSlitView)
        m_pSlitView->removeEventFilter(this);
    if (m_pClassroomsColView)
        m_pClassroomsColView->setCollectionDelegate(nullptr);
}

// ---- building the window -------------------------------------------------

QToolButton* ClassroomManagerWindowController::addToolbarButton(const QString& strLabel, const QString& strImage,
                                                                OrluneToolbarItem** ppItem,
                                                                void (ClassroomManagerWindowController::*action)()) {
    auto* pItem = new OrluneToolbarItem(strLabel, this);
    auto* pButton = new QToolButton();  // the item owns its button
    pButton->setText(strLabel);
    pButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    pButton->setIcon(CTeacherImages::icon(strImage));
    pButton->setProperty(kImageProperty, strImage);
    pItem->setDefaultWidget(pButton);
    connect(pButton, &QToolButton::clicked, this, [this, action] { (this->*action)(); });
    m_pToolbar->addAction(pItem);
    if (ppItem)
        *ppItem = pItem;
    return pButton;
}

void ClassroomManagerWindowController::buildWindow() {
    m_pToolbar = new OrluneToolbar(this);
    m_pToolbar->setMovable(false);
    addToolBar(m_pToolbar);
    addToolbarButton(QStringLiteral("New"), QStringLiteral("new_classroom"), nullptr,
                     &ClassroomManagerWindowController::onNewClassroom);
    m_pOpenBtn = addToolbarButton(QStringLiteral("Open"), QStringLiteral("open_inactive"), &m_pOpenToolbarItem,
                                  &ClassroomManagerWindowController::onOpen);
    m_pEditBtn = addToolbarButton(QStringLiteral("Edit"), QStringLiteral("edit_inactive"), &m_pEditToolbarItem,
                                  &ClassroomManagerWindowController::onEdit);
    m_pEditBtn->setCheckable(true);
    m_pDeleteBtn = addToolbarButton(QStringLiteral("Delete"), QStringLiteral("delete_inactive"), &m_pDeleteToolbarItem,
                                    &ClassroomManagerWindowController::onDelete);
    m_pImportBtn = addToolbarButton(QStringLiteral("Import"), QString(), &m_pImportToolbarItem,
                                    &ClassroomManagerWindowController::onImport);
    m_pExportBtn = addToolbarButton(QStringLiteral("Export"), QString(), &m_pExportToolbarItem,
                                    &ClassroomManagerWindowController::onExport);
    addToolbarButton(QStringLiteral("Help"), QString(), nullptr, &ClassroomManagerWindowController::onHelp);

    m_pContentView = new QWidget(this);
    auto* pLayout = new QVBoxLayout(m_pContentView);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);

    m_pSlitView = new QSplitter(Qt::Horizontal, m_pContentView);
    m_pSlitView->setChildrenCollapsible(false);

    m_pSidebar = new QTreeView(m_pSlitView);
    m_pSidebarModel = new QStandardItemModel(m_pSidebar);
    m_pSidebar->setModel(m_pSidebarModel);
    m_pSidebar->setHeaderHidden(true);
    m_pSidebar->setRootIsDecorated(false);
    m_pSidebar->setItemsExpandable(false);
    m_pSidebar->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pSidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    // the panes' widths come from the layout rules below, not from the
    // widgets' own minimums
    m_pSidebar->setMinimumWidth(1);
    connect(m_pSidebar->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { outlineViewSelectionDidChange(); });

    m_pMainContentPane = new QWidget(m_pSlitView);
    auto* pGridLayout = new QVBoxLayout(m_pMainContentPane);
    pGridLayout->setContentsMargins(0, 0, 0, 0);
    pGridLayout->setSpacing(0);
    m_pClassroomsColView = new OrluneCollectionView(m_pMainContentPane);
    m_pClassroomsColView->useGrayHighlight();
    m_pClassroomsColView->setViewMode(QListView::IconMode);
    m_pClassroomsColView->setResizeMode(QListView::Adjust);
    m_pClassroomsColView->setMovement(QListView::Static);
    m_pClassroomsColView->setSpacing(8);
    m_pClassroomsColView->setUniformItemSizes(true);
    m_pClassroomsColView->setSelectionMode(QAbstractItemView::SingleSelection);
    // a rename starts only through Return, where the running classroom is refused
    m_pClassroomsColView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pMainContentPane->setMinimumWidth(1);
    m_pItemPrototype = new ClassroomItemController(m_deps.spCenter, m_pClassroomsColView);
    m_pClassroomsColView->setItemDelegate(m_pItemPrototype);
    m_pBottomBarTextField = new QLabel(m_pMainContentPane);
    m_pBottomBarTextField->setAlignment(Qt::AlignCenter);
    m_pBottomBarTextField->setContentsMargins(4, 4, 4, 4);
    pGridLayout->addWidget(m_pClassroomsColView, 1);
    pGridLayout->addWidget(m_pBottomBarTextField);

    EditClassroomViewController::CDependencies editorDeps;
    editorDeps.spCenter = m_deps.spCenter;
    editorDeps.spAlertPresenter = m_deps.spAlertPresenter;
    m_pEditClassroomController = new EditClassroomViewController(this, false, false, QString(), editorDeps);
    m_pEditClassroomController->setParent(m_pSlitView);
    m_pSlitView->addWidget(m_pSidebar);
    m_pSlitView->addWidget(m_pMainContentPane);
    m_pSlitView->addWidget(m_pEditClassroomController);
    m_pSlitView->setStretchFactor(0, 0);
    m_pSlitView->setStretchFactor(1, 1);
    m_pSlitView->setStretchFactor(2, 0);
    m_pEditClassroomController->hide();
    m_pSlitView->setSizes({kInitialSidebarWidth, kInitialWidth - kInitialSidebarWidth, 0});
    pLayout->addWidget(m_pSlitView, 1);
    m_pSlitView->installEventFilter(this);
    connect(m_pSlitView, &QSplitter::splitterMoved, this, [this](int nPosition, int nIndex) {
        if (m_bLayingOut)
            return;
        const bool bEditOn = m_pEditBtn->isChecked();
        const double dWidth = m_pSlitView->width();
        const double dThickness = dividerThickness();
        const QList<int> sizes = m_pSlitView->sizes();
        const double dEditor = bEditOn ? kEditorWidth : 0;
        const double dDividers = bEditOn ? 2 * dThickness : dThickness;
        if (nIndex == 1) {
            const double dProposedMax = bEditOn ? dWidth - kEditorWidth - 2 * dThickness : dWidth - dThickness;
            const double dAllowed = std::min(std::max<double>(nPosition, constrainMinCoordinate(0, 0)),
                                             constrainMaxCoordinate(dProposedMax, 0));
            constrainSplitPosition(nPosition, 0);
            setPaneSizes(dAllowed, dWidth - dAllowed - dEditor - dDividers, dEditor);
        } else if (nIndex == 2 && !sizes.isEmpty()) {
            // the editor pane keeps its width
            setPaneSizes(sizes[0], dWidth - sizes[0] - dEditor - dDividers, dEditor);
        }
    });

    setCentralWidget(m_pContentView);
    updateControlsForSelectedClassroom(QString());
}

// ---- loading -------------------------------------------------------------------

void ClassroomManagerWindowController::setClassroomManagerDelegate(
    std::shared_ptr<TeacherClassroomManagerDelegate> sp) {
    m_pClassroomManagerDelegate = std::move(sp);
    m_pEditClassroomController->setClassroomManagerDelegate(m_pClassroomManagerDelegate);
}

void ClassroomManagerWindowController::loadWindow() {
    if (m_bLoaded)
        return;
    m_bLoaded = true;
    ORLUNE_GUARDED_VOID([&] {
        m_vecTokens.push_back(
            m_deps.spCenter->addObserver(ClassroomItemController::kNotificationUpdateClassroomName, nullptr,
                                         [this](const COrluneNotification& n) { notificationUpdateClassroomName(n); }));
        m_vecTokens.push_back(
            m_deps.spCenter->addObserver(EditClassroomViewController::kNotificationUpdateClassroom, nullptr,
                                         [this](const COrluneNotification&) { displayNoDefaultClassroomAlert(); }));
        m_pEditClassroomController->setClassroomManagerDelegate(m_pClassroomManagerDelegate);
        refreshContent();
        m_pSidebar->expandAll();
        m_pClassroomsColView->setCollectionDelegate(std::make_shared<CGridDelegate>(this));
        m_strCurrentClassroomId = QStringLiteral("");
        updateControlsForSelectedClassroom(QStringLiteral(""));
        m_pImportToolbarItem->setEnabled(false);
        m_pImportBtn->setEnabled(false);
        m_pExportToolbarItem->setEnabled(false);
        m_pExportBtn->setEnabled(false);
        if (!m_pClassroomManagerDelegate)
            LogError("ClassroomManagerWindowController -windowDidLoad - invalid m_pClassroomManagerDelegate");
        else
            recordHit(QStringLiteral("clickClasses"),
                      static_cast<int>(m_pClassroomManagerDelegate->getClassroomList().size()));
        displayNoDefaultClassroomAlert();
        m_bShouldRestoreSidebarWidth = false;
    });
}

void ClassroomManagerWindowController::showWindow(const QWidget* pOver) {
    loadWindow();
    if (!isVisible())
        CentreWindow(*this, pOver);
    show();
}

void ClassroomManagerWindowController::makeKeyAndOrderFront() {
    show();
    raise();
    activateWindow();
}

void ClassroomManagerWindowController::setCurrentClassroom(const QString& strClassroomId, bool bClassroomOpen,
                                                           bool bClassroomStarted) {
    m_strCurrentClassroomId = strClassroomId;
    m_bCrtClassroomIsOpen = bClassroomOpen;
    m_bCrtClassroomIsRunning = bClassroomStarted;
    updateControlsForSelectedClassroom(getSelectedClassroomId());
}

void ClassroomManagerWindowController::refreshContent() {
    ORLUNE_GUARDED_VOID([&] {
        m_arrClassrooms.clear();
        const QVariantList list =
            m_pClassroomManagerDelegate ? m_pClassroomManagerDelegate->getClassroomList() : QVariantList();
        for (const QVariant& summary : list)
            m_arrClassrooms.push_back(summary.toMap());
        m_pClassroomsColView->setContent(m_arrClassrooms);
        m_pClassroomsColView->setSelectionIndexes({});
        reloadSidebar();
        m_pBottomBarTextField->setText(CTeacherLocalizedText::countText(QStringLiteral("ID_TEXT_CLASSROOMS_NUMBER"),
                                                                        static_cast<int>(m_arrClassrooms.size())));
        displayNoDefaultClassroomAlert();
    });
}

void ClassroomManagerWindowController::reloadSidebar() {
    m_bSelectingSidebar = true;
    m_pSidebarModel->clear();
    auto upTop = std::make_unique<QStandardItem>(CTeacherLocalizedText::text("ID_HEADER_ALL_CLASSROOMS"));
    upTop->setData(kAllClassrooms, kGuidRole);
    upTop->setEditable(false);
    for (const QVariantMap& summary : m_arrClassrooms) {
        const QString strName = summary.value(tn::kClassroomName).toString();
        auto upChild = std::make_unique<QStandardItem>(strName);
        upChild->setToolTip(strName);
        upChild->setData(summary.value(tn::kClassroomGUID), kGuidRole);
        upChild->setEditable(false);
        upTop->appendRow(upChild.release());  // the parent item owns its rows
    }
    m_pSidebarModel->appendRow(upTop.release());
    m_pSidebar->expandAll();
    m_bSelectingSidebar = false;
}

// ---- selection -------------------------------------------------------------------

QString ClassroomManagerWindowController::getSelectedClassroomId() const {
    const QList<int> rows = m_pClassroomsColView->selectionIndexes();
    return rows.isEmpty() ? QString("") : m_pClassroomsColView->info(rows.front()).value(tn::kClassroomGUID).toString();
}

QString ClassroomManagerWindowController::getSelectedClassroomName() const {
    const QList<int> rows = m_pClassroomsColView->selectionIndexes();
    return rows.isEmpty() ? QString("") : m_pClassroomsColView->info(rows.front()).value(tn::kClassroomName).toString();
}

int ClassroomManagerWindowController::sidebarRowCount() const {
    const QStandardItem* pTop = m_pSidebarModel->item(0);
    return pTop ? 1 + pTop->rowCount() : 0;
}

int ClassroomManagerWindowController::sidebarSelectedRow() const {
    const QModelIndexList selected = m_pSidebar->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return -1;
    const QModelIndex index = selected.front();
    return index.parent().isValid() ? index.row() + 1 : 0;
}

void ClassroomManagerWindowController::selectSidebarRow(int nRow) {
    QStandardItem* pTop = m_pSidebarModel->item(0);
    if (!pTop || nRow < 0 || nRow >= sidebarRowCount())
        return;
    const QModelIndex index = nRow == 0 ? pTop->index() : pTop->child(nRow - 1)->index();
    m_pSidebar->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
}

void ClassroomManagerWindowController::selectionIndexesChanged(const QList<int>& rows) {
    ORLUNE_GUARDED_VOID([&] {
        const QString strId = getSelectedClassroomId();
        updateControlsForSelectedClassroom(strId);
        if (!rows.isEmpty()) {
            const int nRow = rows.front() + 1;
            if (nRow != sidebarSelectedRow() && nRow < sidebarRowCount()) {
                m_bSelectingSidebar = true;
                selectSidebarRow(nRow);
                m_bSelectingSidebar = false;
            }
            m_pEditClassroomController->setClassroomId(strId);
            m_pEditClassroomController->loadClassroomData();
            m_pClassroomsColView->setFocus();
        } else {
            m_bSelectingSidebar = true;
            m_pSidebar->clearSelection();
            m_bSelectingSidebar = false;
            toggleEditView();
        }
    });
}

void ClassroomManagerWindowController::outlineViewSelectionDidChange() {
    if (m_bSelectingSidebar)
        return;
    ORLUNE_GUARDED_VOID([&] {
        const int nRow = sidebarSelectedRow();
        if (nRow < 0)
            return;
        if (nRow == 0) {
            m_pClassroomsColView->setSelectionIndexes({});
            return;
        }
        const QString strId = m_pSidebarModel->item(0)->child(nRow - 1)->data(kGuidRole).toString();
        for (int i = 0; i < m_pClassroomsColView->count(); ++i) {
            if (m_pClassroomsColView->info(i).value(tn::kClassroomGUID).toString() == strId) {
                m_pClassroomsColView->setSelectionIndexes({i});
                return;
            }
        }
    });
}

// ---- control rules ------------------------------------------------------------------

QString ClassroomManagerWindowController::buttonImage(const QToolButton* pButton) const {
    return pButton ? pButton->property(kImageProperty).toString() : QString();
}

void ClassroomManagerWindowController::setButtonActive(QToolButton* pButton, OrluneToolbarItem* pItem,
                                                       const QString& strImage, bool bActive) {
    const QString strName = strImage + (bActive ? QStringLiteral("_active") : QStringLiteral("_inactive"));
    pButton->setIcon(CTeacherImages::icon(strName));
    pButton->setProperty(kImageProperty, strName);
    pButton->setEnabled(bActive);
    pItem->setEnabled(bActive);
}

void ClassroomManagerWindowController::updateControlsForSelectedClassroom(const QString& strClassroomId) {
    const bool bSelected = !strClassroomId.isEmpty();
    const bool bCurrent = bSelected && strClassroomId == m_strCurrentClassroomId;
    const bool bDelete = bSelected && !bCurrent;
    const bool bOpen = bDelete;
    const bool bEdit = bSelected && !(bCurrent && m_bCrtClassroomIsRunning);
    setButtonActive(m_pDeleteBtn, m_pDeleteToolbarItem, QStringLiteral("delete"), bDelete);
    setButtonActive(m_pOpenBtn, m_pOpenToolbarItem, QStringLiteral("open"), bOpen);
    setButtonActive(m_pEditBtn, m_pEditToolbarItem, QStringLiteral("edit"), bEdit);
    if (!bEdit) {
        m_pEditBtn->setChecked(false);
        if (m_pEditClassroomController->isVisibleTo(m_pSlitView))
            setEditClassroomViewCollapsed();
    }
}

// ---- actions -------------------------------------------------------------------

int ClassroomManagerWindowController::runAlert(const QString& strMessage, const QStringList& buttons) {
    if (!m_deps.spAlertPresenter)
        m_deps.spAlertPresenter = std::make_shared<CMessageBoxAlertPresenter>(this);
    return m_deps.spAlertPresenter->runModal(strMessage, buttons);
}

int ClassroomManagerWindowController::runQuestion(const QString& strMessage) {
    if (!m_deps.spAlertPresenter)
        m_deps.spAlertPresenter = std::make_shared<CMessageBoxAlertPresenter>(this);
    return m_deps.spAlertPresenter->runQuestion(
        strMessage, {CTeacherLocalizedText::text("ID_YES"), CTeacherLocalizedText::text("ID_NO")}, kNo);
}

void ClassroomManagerWindowController::recordHit(const QString& strAction, int nValue) {
    if (m_pClassroomManagerDelegate)
        m_pClassroomManagerDelegate->recordHitEvent(kHitCategory, strAction, QString(), nValue);
}

QString ClassroomManagerWindowController::classroomName(const QString& strClassroomId) const {
    for (const QVariantMap& summary : m_arrClassrooms) {
        if (summary.value(tn::kClassroomGUID).toString() == strClassroomId)
            return summary.value(tn::kClassroomName).toString();
    }
    return {};
}

void ClassroomManagerWindowController::onOpen() {
    ORLUNE_GUARDED_VOID([&] {
        const QString strId = getSelectedClassroomId();
        if (!m_pClassroomManagerDelegate || strId.isEmpty())
            return;
        bool bStopFirst = false;
        if (strId != m_strCurrentClassroomId && m_bCrtClassroomIsRunning) {
            const QString strMessage = CTeacherLocalizedText::text("ID_ALERT_OPEN_ANOTHER")
                                           .arg(classroomName(m_strCurrentClassroomId), classroomName(strId));
            if (runQuestion(strMessage) != kYes)
                return;
            bStopFirst = true;
        }
        m_pClassroomManagerDelegate->openClassroom(strId, bStopFirst);
        close();
    });
}

void ClassroomManagerWindowController::onNewClassroom() {
    ORLUNE_GUARDED_VOID([&] {
        std::shared_ptr<IAddClassroomWindowController> spWindow;
        if (m_deps.makeAddClassroomWindow) {
            spWindow = m_deps.makeAddClassroomWindow();
        } else {
            EditClassroomViewController::CDependencies editorDeps;
            editorDeps.spCenter = m_deps.spCenter;
            // over this window; the pointer here is its only owner and lets
            // go of it before this window can
            spWindow = std::make_shared<AddClassroomWindowController>(editorDeps, this);
        }
        if (!spWindow) {
            LogError("ClassroomManagerWindowController onNewClassroom - no new-classroom window");
            return;
        }
        spWindow->setClassroomManagerDelegate(m_pClassroomManagerDelegate);
        spWindow->runModal();
        refreshContent();
        recordHit(QStringLiteral("addClass"), 0);
    });
}

void ClassroomManagerWindowController::onEdit() {
    ORLUNE_GUARDED_VOID([&] {
        m_pEditClassroomController->setNewClassroom(false);
        m_pEditClassroomController->setClassroomId(getSelectedClassroomId());
        m_pEditClassroomController->loadClassroomData();
        m_pEditClassroomController->setVisible(m_pEditBtn->isChecked());
        toggleEditView();
        recordHit(QStringLiteral("editClass"), 0);
    });
}

void ClassroomManagerWindowController::onDelete() {
    ORLUNE_GUARDED_VOID([&] {
        if (!m_pClassroomManagerDelegate) {
            LogError("ClassroomManagerWindowController onDelete invalid TeacherClassroomManagerDelegate");
            return;
        }
        const QString strId = getSelectedClassroomId();
        if (strId.isEmpty()) {
            LogError("ClassroomManagerWindowController onDelete selected classroom has invalid id");
            return;
        }
        // a deletion takes the classroom's file and student list for good:
        // it is always confirmed, whatever started it
        const QString strMessage = m_pClassroomManagerDelegate->getDefaultClassroomId() == strId
                                       ? CTeacherLocalizedText::text("ID_ALERT_DELETE_DEFAULT")
                                       : CTeacherLocalizedText::text("ID_ALERT_DELETE_CONFIRM");
        if (runAlert(strMessage, {CTeacherLocalizedText::text("ID_CANCEL"),
                                  CTeacherLocalizedText::text("ID_DELETE")}) != kConfirmed)
            return;
        m_pClassroomManagerDelegate->deleteClassroom(strId);
        refreshContent();
        recordHit(QStringLiteral("deleteClass"), 0);
    });
}

void ClassroomManagerWindowController::onHelp() {
    ORLUNE_GUARDED_VOID([&] { m_deps.help.open("ClassroomManagerWindowController onHelp"); });
}

// ---- rename ---------------------------------------------------------------------

void ClassroomManagerWindowController::returnKeyPressed() {
    ORLUNE_GUARDED_VOID([&] {
        const QList<int> rows = m_pClassroomsColView->selectionIndexes();
        if (rows.isEmpty())
            return;
        const QString strId = m_pClassroomsColView->info(rows.front()).value(tn::kClassroomGUID).toString();
        if (strId == m_strCurrentClassroomId && m_bCrtClassroomIsRunning) {
            runAlert(CTeacherLocalizedText::text("ID_ALERT_RENAME_RUNNING"), {CTeacherLocalizedText::text("ID_OK")});
            return;
        }
        m_pItemPrototype->setClassroomNameEditable(*m_pClassroomsColView, rows.front(), true);
    });
}

void ClassroomManagerWindowController::notificationUpdateClassroomName(const COrluneNotification& notification) {
    ORLUNE_GUARDED_VOID([&] {
        const QString strId = notification.mapInfo.value(tn::kClassroomGUID).toString();
        const QString strNewName = notification.mapInfo.value(tn::kClassroomName).toString();
        const auto& spHub = m_pClassroomManagerDelegate;
        if (!spHub) {
            LogError(
                "ClassroomManagerWindowController notificationUpdateClassroomName invalid "
                "TeacherClassroomManagerDelegate");
            return;
        }
        const auto spClassroom = spHub->getClassroom(strId);
        if (!spClassroom) {
            LogError("ClassroomManagerWindowController notificationUpdateClassroomName invalid classroom");
            return;
        }
        // the window's list shows what the cell shows
        for (QVariantMap& summary : m_arrClassrooms) {
            if (summary.value(tn::kClassroomGUID).toString() == strId)
                summary.insert(tn::kClassroomName, strNewName);
        }
        if (strNewName == orlune_utils::NSStringFromU16String(spClassroom->GetName())) {
            m_pClassroomsColView->setSelectionIndexes({});
            return;
        }
        // only the renamed classroom's own name has to be there: another
        // stored classroom without a name must not block every rename
        if (strNewName.isEmpty()) {
            runAlert(CTeacherLocalizedText::text("ID_ALERT_NO_NAME"), {CTeacherLocalizedText::text("ID_OK")});
            refreshContent();
            return;
        }
        for (const QVariantMap& summary : m_arrClassrooms) {
            if (summary.value(tn::kClassroomGUID).toString() != strId &&
                summary.value(tn::kClassroomName).toString() == strNewName) {
                runAlert(CTeacherLocalizedText::text("ID_ALERT_UNIQUE_NAME"), {CTeacherLocalizedText::text("ID_OK")});
                refreshContent();
                return;
            }
        }
        const bool bDefault = spHub->getDefaultClassroomId() == strId;
        const bool bStored =
            spHub->updateClassroom(strId, strNewName, orlune_utils::NSStringFromU16String(spClassroom->GetPassword()),
                                   orlune_utils::NSStringFromU16String(spClassroom->GetDescription()), bDefault,
                                   spClassroom->GetGlobal(), spClassroom->GetOpenEnrollment());
        if (!bStored)
            runAlert(CTeacherLocalizedText::text("ID_ALERT_CLASSROOM_NOT_SAVED"),
                     {CTeacherLocalizedText::text("ID_OK")});
        refreshContent();
    });
}

// ---- the no-default alert --------------------------------------------------------

void ClassroomManagerWindowController::displayNoDefaultClassroomAlert() {
    ORLUNE_GUARDED_VOID([&] {
        const QString strText = CTeacherLocalizedText::text("ID_ALERT_NO_DEFAULT");
        const QString strDefault =
            m_pClassroomManagerDelegate ? m_pClassroomManagerDelegate->getDefaultClassroomId() : QString();
        if (strDefault.isEmpty() && !m_bNoDefaultClassroomAlertIsClosedByUser) {
            OrluneModelessAlerts::displayModelessAlert(m_pModelessAlert, m_pContentView, strText, QString(), nullptr,
                                                       CTeacherLocalizedText::text("ID_CLOSE"), nullptr, false,
                                                       m_deps.spCenter);
            m_tokenAlertDidClose =
                m_deps.spCenter->addObserver(OrluneModelessAlerts::kNotificationAlertDidClose, m_pModelessAlert.get(),
                                             [this](const COrluneNotification& n) { modelessAlertDidClose(n); });
        } else if (m_pModelessAlert && m_pModelessAlert->isShown() && m_pModelessAlert->getAlertString() == strText) {
            m_pModelessAlert->close();
        }
    });
}

void ClassroomManagerWindowController::modelessAlertDidClose(const COrluneNotification& notification) {
    m_tokenAlertDidClose.reset();
    if (!m_pModelessAlert || notification.pSender != m_pModelessAlert.get())
        return;
    if (m_pModelessAlert->getAlertString() == CTeacherLocalizedText::text("ID_ALERT_NO_DEFAULT"))
        m_bNoDefaultClassroomAlertIsClosedByUser = m_pModelessAlert->isClosedByUser();
    m_pModelessAlert.reset();
}

// ---- panes -------------------------------------------------------------------------

double ClassroomManagerWindowController::dividerThickness() const {
    return m_pSlitView->handleWidth();
}

void ClassroomManagerWindowController::setPaneSizes(double dSidebar, double dGrid, double dEditor) {
    m_bLayingOut = true;
    // the divider of a hidden pane goes before the sizes are shared out
    m_pSlitView->refresh();
    m_pSlitView->setSizes({static_cast<int>(std::max(0.0, dSidebar)), static_cast<int>(std::max(0.0, dGrid)),
                           static_cast<int>(std::max(0.0, dEditor))});
    m_bLayingOut = false;
}

void ClassroomManagerWindowController::setEditClassroomViewCollapsed() {
    m_pMainContentPane->show();
    m_pEditClassroomController->hide();
}

void ClassroomManagerWindowController::toggleEditView() {
    const double dWidth = m_pSlitView->width();
    const double dThickness = dividerThickness();
    const QList<int> sizes = m_pSlitView->sizes();
    double dSidebar = sizes.isEmpty() ? 0 : sizes[0];
    if (m_pEditBtn->isChecked()) {
        // a narrow window gives the sidebar's room to the grid and the editor
        if (dWidth - dSidebar < kNarrowWidth)
            dSidebar = std::max(0.0, dWidth - kGridMinWidth - kEditorWidth - dThickness);
        setPaneSizes(dSidebar, dWidth - dSidebar - kEditorWidth - 2 * dThickness, kEditorWidth);
    } else {
        setPaneSizes(dSidebar, dWidth - dSidebar - dThickness, 0);
    }
}

double ClassroomManagerWindowController::constrainMinCoordinate(double dProposedMin, int nDivider) const {
    if (nDivider == 0)
        return dProposedMin + kSidebarMinWidth;
    const double dWidth = m_pSlitView->width();
    return m_pEditBtn->isChecked() ? dWidth - kEditorWidth - dividerThickness() : dWidth;
}

double ClassroomManagerWindowController::constrainMaxCoordinate(double dProposedMax, int nDivider) const {
    const double dWidth = m_pSlitView->width();
    if (nDivider == 0) {
        const double dRoom = std::trunc(dWidth - kGridMinWidth - (m_pEditBtn->isChecked() ? kEditorWidth : 0));
        return std::min(dProposedMax, dRoom);
    }
    return m_pEditBtn->isChecked() ? dWidth - kEditorWidth - dividerThickness() : dWidth;
}

double ClassroomManagerWindowController::constrainSplitPosition(double dProposed, int nDivider) {
    // the teacher chose the sidebar's width; no saved width comes back any more
    if (nDivider == 0)
        m_bShouldRestoreSidebarWidth = false;
    return dProposed;
}

ClassroomManagerWindowController::CPaneLayout ClassroomManagerWindowController::ResizePanes(const CPaneLayout& before,
                                                                                            double dSplitWidth,
                                                                                            double dThickness,
                                                                                            bool bEditOn) {
    CPaneLayout after = before;
    const double dDividers = bEditOn ? 2 * dThickness : dThickness;
    const double dTotal =
        static_cast<float>(static_cast<float>(after.dSidebarWidth + after.dGridWidth + after.dEditorWidth) + dDividers);
    if (dSplitWidth > dTotal) {
        double dSurplus = dSplitWidth - dTotal;
        if (after.bShouldRestoreSidebarWidth) {
            const double dMissing = after.dSavedSidebarWidth - after.dSidebarWidth;
            if (dSurplus < dMissing) {
                after.dSidebarWidth += dSurplus;
                dSurplus = 0;
            } else {
                after.dSidebarWidth = after.dSavedSidebarWidth;
                dSurplus -= std::max(0.0, dMissing);
                after.bShouldRestoreSidebarWidth = false;
            }
        }
        after.dGridWidth += dSurplus;
    } else if (dSplitWidth < dTotal) {
        const double dDeficit = dTotal - dSplitWidth;
        if (after.dGridWidth - dDeficit >= kGridMinWidth) {
            after.dGridWidth -= dDeficit;
        } else {
            const double dRest = dDeficit - (after.dGridWidth - kGridMinWidth);
            after.dGridWidth = kGridMinWidth;
            if (!after.bShouldRestoreSidebarWidth) {
                after.dSavedSidebarWidth = after.dSidebarWidth;
                after.bShouldRestoreSidebarWidth = true;
            }
            after.dSidebarWidth = std::max(0.0, after.dSidebarWidth - dRest);
        }
    }
    return after;
}

void ClassroomManagerWindowController::resizeSubviewsWithOldSize(double dOldWidth) {
    (void)dOldWidth;
    const QList<int> sizes = m_pSlitView->sizes();
    if (sizes.size() != 3)
        return;
    const bool bEditOn = m_pEditBtn->isChecked();
    CPaneLayout before;
    before.dSidebarWidth = sizes[0];
    before.dGridWidth = sizes[1];
    before.dEditorWidth = bEditOn ? kEditorWidth : 0;
    before.bShouldRestoreSidebarWidth = m_bShouldRestoreSidebarWidth;
    before.dSavedSidebarWidth = m_nSidebarWidth;
    const CPaneLayout after = ResizePanes(before, m_pSlitView->width(), dividerThickness(), bEditOn);
    m_bShouldRestoreSidebarWidth = after.bShouldRestoreSidebarWidth;
    m_nSidebarWidth = after.dSavedSidebarWidth;
    setPaneSizes(after.dSidebarWidth, after.dGridWidth, after.dEditorWidth);
}

bool ClassroomManagerWindowController::eventFilter(QObject* pWatched, QEvent* pEvent) {
    // the split's own share-out follows; with the sizes set here it has
    // nothing left to share
    if (pWatched == m_pSlitView && pEvent->type() == QEvent::Resize && !m_bLayingOut) {
        const auto* pResize = static_cast<QResizeEvent*>(pEvent);
        if (pResize->oldSize().width() > 0)
            resizeSubviewsWithOldSize(pResize->oldSize().width());
    }
    return QMainWindow::eventFilter(pWatched, pEvent);
}

// ---- closing -------------------------------------------------------------------

void ClassroomManagerWindowController::windowWillClose() {
    m_pClassroomsColView->setSelectionIndexes({});
    m_pSidebar->clearSelection();
}

void ClassroomManagerWindowController::closeEvent(QCloseEvent* pEvent) {
    windowWillClose();
    QMainWindow::closeEvent(pEvent);
}

}  // namespace orlune
