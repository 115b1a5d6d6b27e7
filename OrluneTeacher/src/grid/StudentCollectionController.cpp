#include "grid/StudentCollectionController.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <algorithm>

#include "OrluneCollectionViewDelegate.h"
#include "OrluneGuard.h"
#include "browser/NetworkMachineDragPayload.h"
#include "OrluneLogger.h"
#include "grid/OrluneThumbnailHover.h"
#include "grid/StudentItemController.h"
#include "grid/ThumbnailZoomWindowController.h"
#include "hub/TeacherClassroomActionsDelegate.h"
#include "hub/TeacherClassroomManagerDelegate.h"
#include "hub/TeacherNotifications.h"

namespace orlune {

namespace tn = teacher_notifications;

namespace {

const QString kStudentID = QStringLiteral("StudentID");
const QString kStudentName = QStringLiteral("StudentName");
const QString kStudentIP = QStringLiteral("StudentIP");
const QString kStudentMAC = QStringLiteral("StudentMAC");
const QString kStudentIsConnected = QStringLiteral("StudentIsConnected");
const QString kStudentIsAddedByTeacher = QStringLiteral("StudentIsAddedByTeacher");
const QString kItemView = QString::fromLatin1(OrluneCollectionView::kItemViewKey);
const QString kThumbnailZoom = QStringLiteral("NotificationThumbnailZoom");
const QString kMouseExited = QStringLiteral("NotificationMouseExited");
const QString kStudentItemMoved = QStringLiteral("NotificationStudentItemMoved");

std::int16_t McsId(const QVariantMap& map) {
    return static_cast<std::int16_t>(map.value(tn::kStudentMCSId).toInt());
}

bool IsMember(const QVariantMap& map) {
    return map.value(kStudentIsAddedByTeacher).toBool();
}

}  // namespace

// The view keeps its delegate alive; this one only forwards, so that the
// view never keeps the grid alive.
class StudentCollectionController::CViewDelegate : public OrluneCollectionViewDelegate {
public:
    explicit CViewDelegate(std::weak_ptr<StudentCollectionController> wpGrid) : m_wpGrid(std::move(wpGrid)) {}
    void selectionIndexesChanged(OrluneCollectionView&, const QList<int>& rows) override {
        if (auto spGrid = m_wpGrid.lock())
            spGrid->selectionIndexesChanged(rows);
    }
    void returnKeyPressed() override {}

private:
    std::weak_ptr<StudentCollectionController> m_wpGrid;
};

// Takes drags of network machines over the grid's viewport.
class StudentCollectionController::CDropFilter : public QObject {
public:
    CDropFilter(std::weak_ptr<StudentCollectionController> wpGrid, QObject* pParent)
        : QObject(pParent), m_wpGrid(std::move(wpGrid)) {}

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
        const QEvent::Type eType = pEvent->type();
        if (eType != QEvent::DragEnter && eType != QEvent::DragMove && eType != QEvent::Drop)
            return QObject::eventFilter(pWatched, pEvent);
        auto* pDrop = static_cast<QDropEvent*>(pEvent);
        auto spGrid = m_wpGrid.lock();
        const QString strType = QString::fromLatin1(NetworkMachineDragPayload::kMimeType);
        if (!spGrid || !pDrop->mimeData() || !pDrop->mimeData()->hasFormat(strType) || !spGrid->canAcceptDrop()) {
            pDrop->ignore();
            return true;
        }
        pDrop->setDropAction(Qt::CopyAction);
        if (eType == QEvent::Drop) {
            const QByteArray payload = pDrop->mimeData()->data(strType);
            if (!ORLUNE_GUARDED(false, [&] { return spGrid->acceptDrop(payload); })) {
                pDrop->ignore();
                return true;
            }
        }
        pDrop->accept();
        return true;
    }

private:
    std::weak_ptr<StudentCollectionController> m_wpGrid;
};

std::shared_ptr<StudentCollectionController> StudentCollectionController::Create(
    std::shared_ptr<COrluneNotificationCenter> spCenter) {
    std::shared_ptr<StudentCollectionController> spGrid(new StudentCollectionController(std::move(spCenter)));
    spGrid->awakeFromNib();
    return spGrid;
}

StudentCollectionController::StudentCollectionController(std::shared_ptr<COrluneNotificationCenter> spCenter)
    : m_spCenter(spCenter ? std::move(spCenter) : COrluneNotificationCenter::defaultCenter()) {
    observe(tn::kAddClassStudent, &StudentCollectionController::notificationAddClassStudent);
    observe(tn::kStudentJoin, &StudentCollectionController::notificationStudentJoined);
    observe(tn::kStudentLeave, &StudentCollectionController::notificationStudentLeave);
    observe(tn::kThumbnailReceived, &StudentCollectionController::notificationThumbnailReceived);
    observe(tn::kLiveViewReceived, &StudentCollectionController::notificationLiveViewReceived);
    observe(kThumbnailZoom, &StudentCollectionController::notificationStudentThumbnailZoom);
    observe(kMouseExited, &StudentCollectionController::notificationZoomWindowMouseExited);
    observe(kStudentItemMoved, &StudentCollectionController::notificationStudentItemMoved);
}

StudentCollectionController::~StudentCollectionController() {
    m_vecTokens.clear();
    if (m_pThumbnailZoomWindow) {
        m_pThumbnailZoomWindow->close();
        m_pThumbnailZoomWindow->deleteLater();
    }
    // A window that adopted the view deletes it (or already has).
    if (!m_pThumbnailsColView || m_pThumbnailsColView->parent())
        (void)m_upView.release();
}

void StudentCollectionController::observe(const QString& strName,
                                          void (StudentCollectionController::*handler)(const COrluneNotification&)) {
    m_vecTokens.push_back(m_spCenter->addObserver(strName, nullptr, [this, handler](const COrluneNotification& n) {
        ORLUNE_GUARDED_VOID([&] { (this->*handler)(n); });
    }));
}

void StudentCollectionController::awakeFromNib() {
    m_upView = std::make_unique<OrluneCollectionView>();
    m_pThumbnailsColView = m_upView.get();
    m_pThumbnailsColView->setObjectName(QStringLiteral("m_pThumbnailsColView"));
    m_pThumbnailsColView->setViewMode(QListView::IconMode);
    m_pThumbnailsColView->setResizeMode(QListView::Adjust);
    m_pThumbnailsColView->setMovement(QListView::Static);
    m_pThumbnailsColView->setUniformItemSizes(true);
    m_pThumbnailsColView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pThumbnailsColView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pThumbnailsColView->setCollectionDelegate(std::make_shared<CViewDelegate>(weak_from_this()));
    // Each cell whose selection changed tells the main window, which tells
    // the students' side.
    QObject::connect(m_pThumbnailsColView->selectionModel(), &QItemSelectionModel::selectionChanged,
                     m_pThumbnailsColView,
                     [wpSelf = weak_from_this()](const QItemSelection& selected, const QItemSelection& deselected) {
                         if (auto spSelf = wpSelf.lock()) {
                             ORLUNE_GUARDED_VOID([&] {
                                 for (const QModelIndex& index : deselected.indexes())
                                     spSelf->postStudentSelected(index.row(), false);
                                 for (const QModelIndex& index : selected.indexes())
                                     spSelf->postStudentSelected(index.row(), true);
                             });
                         }
                     });
    m_pThumbnailsColView->setAcceptDrops(true);
    m_pThumbnailsColView->viewport()->setAcceptDrops(true);
    // Parented to the view, which deletes it.
    m_pThumbnailsColView->viewport()->installEventFilter(new CDropFilter(weak_from_this(), m_pThumbnailsColView));
    m_pThumbnailsColView->setContent(m_pStudents);
    // Parented to the view, which deletes it.
    m_pHover = new OrluneThumbnailHover(
        m_pThumbnailsColView,
        [wpSelf = weak_from_this()] {
            auto spSelf = wpSelf.lock();
            return StudentItemController::thumbnailRect(
                spSelf && spSelf->m_pItemDelegate ? spSelf->m_pItemDelegate->zoomLevel() : 2);
        },
        [wpSelf = weak_from_this()](int nRow) {
            if (auto spSelf = wpSelf.lock())
                ORLUNE_GUARDED_VOID([&] { spSelf->thumbnailHover(nRow); });
        });
    changeStudentItemPrototype();
}

QWidget* StudentCollectionController::view() {
    return m_pThumbnailsColView;
}

int StudentCollectionController::zoomLevel() const {
    auto spHost = host();
    return spHost ? spHost->getStudentThumbnailZoomLevel() : 2;
}

QImage StudentCollectionController::getStudentDisconnectedImage() {
    return StudentItemController::disconnectedImage(zoomLevel());
}

QString StudentCollectionController::getStudentItemNib() {
    return StudentItemController::itemNibName(zoomLevel());
}

void StudentCollectionController::setBackgroundColor(const QColor& colour) {
    if (!m_pThumbnailsColView)
        return;
    QPalette palette = m_pThumbnailsColView->palette();
    palette.setColor(QPalette::Base, colour);
    m_pThumbnailsColView->setPalette(palette);
}

// Queries.

double StudentCollectionController::getWidth() {
    return m_pThumbnailsColView ? m_pThumbnailsColView->width() : 0;
}

double StudentCollectionController::getMinWidth() {
    return StudentItemController::cellSize(m_pItemDelegate ? m_pItemDelegate->zoomLevel() : zoomLevel()).width();
}

QSizeF StudentCollectionController::getThumnailImageSize() {
    return StudentItemController::cellSize(m_pItemDelegate ? m_pItemDelegate->zoomLevel() : zoomLevel());
}

QStringList StudentCollectionController::getStudentNames() {
    QStringList names;
    for (const QVariantMap& entry : m_pStudents)
        names.push_back(entry.value(kStudentName).toString());
    return names;
}

unsigned StudentCollectionController::getNumberOfConnectedStudents() {
    unsigned nCount = 0;
    for (const QVariantMap& entry : m_pStudents) {
        if (!entry.contains(kStudentIsConnected))
            LogError("Student entry without the connected flag (KEY_STUDENT_IS_CONNECTED)");
        else if (entry.value(kStudentIsConnected).toBool())
            ++nCount;
    }
    return nCount;
}

unsigned StudentCollectionController::getNumberOfSelectedStudents(bool bConnectedOnly) {
    const QList<int> rows = m_pThumbnailsColView ? m_pThumbnailsColView->selectionIndexes() : QList<int>{};
    if (!bConnectedOnly)
        return static_cast<unsigned>(rows.size());
    unsigned nCount = 0;
    for (int nRow : rows) {
        if (nRow < 0 || nRow >= m_pStudents.size())
            continue;
        const QVariantMap& entry = m_pStudents[nRow];
        if (!entry.contains(kStudentIsConnected))
            LogError("Student entry without the connected flag (KEY_STUDENT_IS_CONNECTED)");
        else if (entry.value(kStudentIsConnected).toBool())
            ++nCount;
    }
    return nCount;
}

bool StudentCollectionController::classHasConnectedStudents() {
    for (const QVariantMap& entry : m_pStudents) {
        if (entry.value(kStudentIsConnected).toBool())
            return true;
    }
    return false;
}

QVariantList StudentCollectionController::getSelectedStudentsInfo() {
    QVariantList selected;
    if (!m_pThumbnailsColView)
        return selected;
    for (int nRow : m_pThumbnailsColView->selectionIndexes()) {
        if (nRow >= 0 && nRow < m_pStudents.size())
            selected.push_back(m_pStudents[nRow]);
    }
    return selected;
}

QVariantList StudentCollectionController::getSelectedStudentsInfo(bool bAddedByTeacher) {
    QVariantList selected;
    for (const QVariant& entry : getSelectedStudentsInfo()) {
        if (IsMember(entry.toMap()) == bAddedByTeacher)
            selected.push_back(entry);
    }
    return selected;
}

bool StudentCollectionController::hasSelectedStudentsAddedByTeacher(bool bAddedByTeacher) {
    return !getSelectedStudentsInfo(bAddedByTeacher).isEmpty();
}

int StudentCollectionController::indexOfStudentId(const QString& strId, bool bSkipMembers) const {
    for (int i = 0; i < m_pStudents.size(); ++i) {
        if (bSkipMembers && IsMember(m_pStudents[i]))
            continue;
        if (m_pStudents[i].value(kStudentID).toString() == strId)
            return i;
    }
    return -1;
}

int StudentCollectionController::indexOfMcsId(std::int16_t nId) const {
    for (int i = 0; i < m_pStudents.size(); ++i) {
        if (McsId(m_pStudents[i]) == nId)
            return i;
    }
    return -1;
}

// Changes of the list.

void StudentCollectionController::resetContent(int nRemovedRow) {
    if (!m_pThumbnailsColView)
        return;
    QList<int> selection;
    for (int nRow : m_pThumbnailsColView->selectionIndexes()) {
        if (nRow == nRemovedRow)
            continue;
        selection.push_back(nRemovedRow >= 0 && nRow > nRemovedRow ? nRow - 1 : nRow);
    }
    m_pThumbnailsColView->setContent(m_pStudents);
    // Reports the selection again, so the count shown stays right.
    m_pThumbnailsColView->setSelectionIndexes(selection);
    m_pThumbnailsColView->doItemsLayout();
    checkZoomedCellMoved();
    if (m_pHover)
        m_pHover->relayout();
}

void StudentCollectionController::addStudentInClassGUI(QVariantMap mapStudent) {
    mapStudent.remove(kItemView);
    mapStudent.insert(tn::kStudentThumbnail, getStudentDisconnectedImage());
    m_pStudents.push_back(mapStudent);
    resetContent();
    if (auto spHost = host())
        spHost->numberOfStudentstChanged(false);
}

void StudentCollectionController::updateStudentInClassGUI(const QVariantMap& mapStudent) {
    const int nIndex = indexOfStudentId(mapStudent.value(kStudentID).toString());
    if (nIndex >= 0) {
        m_pStudents[nIndex] = mapStudent;
        m_pStudents[nIndex].remove(kItemView);
    }
    resetContent();
    if (auto spHost = host())
        spHost->validateVisibleItems();
}

void StudentCollectionController::resetStandardStudent(QVariantMap mapStudent) {
    mapStudent.insert(tn::kStudentThumbnail, getStudentDisconnectedImage());
    mapStudent.insert(tn::kStudentMCSId, 0);
    updateStudentInClassGUI(mapStudent);
}

void StudentCollectionController::resetStandartStudents() {
    const QList<QVariantMap> snapshot = m_pStudents;
    for (const QVariantMap& entry : snapshot) {
        if (IsMember(entry))
            resetStandardStudent(entry);
    }
}

void StudentCollectionController::removeStudentFromClassGUI(const QVariantMap& mapStudent, bool bKeepMembers) {
    if (m_pThumbnailZoomWindow && m_pThumbnailZoomWindow->studentMcsId() == McsId(mapStudent))
        closeZoomWindow();
    const int nIndex = indexOfStudentId(mapStudent.value(kStudentID).toString(), bKeepMembers);
    if (nIndex < 0)
        return;
    m_pStudents.removeAt(nIndex);
    resetContent(nIndex);
    if (auto spHost = host())
        spHost->numberOfStudentstChanged(true);
}

void StudentCollectionController::removeAllStudentsFromClassGUI(bool bKeepMembers) {
    const QList<QVariantMap> snapshot = m_pStudents;
    for (const QVariantMap& entry : snapshot)
        removeStudentFromClassGUI(entry, bKeepMembers);
}

void StudentCollectionController::clearSelection() {
    if (m_pThumbnailsColView)
        m_pThumbnailsColView->setSelectionIndexes({});
}

void StudentCollectionController::changeStudentItemPrototype() {
    const int nLevel = zoomLevel();
    if (m_pThumbnailsColView) {
        auto* pOld = m_pItemDelegate.data();
        // The view adopts the new delegate through the QObject parent.
        m_pItemDelegate = new StudentItemController(nLevel, m_pThumbnailsColView);
        m_pThumbnailsColView->setItemDelegate(m_pItemDelegate);
        m_pThumbnailsColView->setGridSize(StudentItemController::cellSize(nLevel));
        if (pOld)
            pOld->deleteLater();
    }
    if (auto spHost = host())
        spHost->updateThumbnailImageSize(StudentItemController::thumbnailRect(nLevel).size());
}

void StudentCollectionController::postStudentSelected(int nRow, bool bSelected) {
    if (nRow < 0 || nRow >= m_pStudents.size())
        return;
    const QVariantMap& entry = m_pStudents[nRow];
    // The keys in this order, up to the first the entry lacks.
    QVariantMap info;
    if (entry.contains(kStudentID)) {
        info.insert(kStudentID, entry.value(kStudentID));
        info.insert(QStringLiteral("Selection"), bSelected);
        if (entry.contains(kStudentIsAddedByTeacher))
            info.insert(kStudentIsAddedByTeacher, entry.value(kStudentIsAddedByTeacher));
    }
    if (!info.isEmpty())
        m_spCenter->post(QStringLiteral("NotificationStudentSelected"), this, info);
}

void StudentCollectionController::selectionIndexesChanged(const QList<int>& rows) {
    if (auto spHost = host())
        spHost->numberOfSelectedStudentsChanged(static_cast<unsigned>(rows.size()));
}

// Notifications.

void StudentCollectionController::notificationAddClassStudent(const COrluneNotification& n) {
    addStudentInClassGUI(n.mapInfo);
    if (auto spHost = host())
        spHost->numberOfStudentstChanged(false);
}

void StudentCollectionController::notificationStudentJoined(const COrluneNotification& n) {
    // A second join of a student already shown updates its cell: a second
    // cell would outlive the student's leave.
    if (IsMember(n.mapInfo) || indexOfStudentId(n.mapInfo.value(kStudentID).toString()) >= 0)
        updateStudentInClassGUI(n.mapInfo);
    else
        addStudentInClassGUI(n.mapInfo);
    if (auto spHost = host())
        spHost->numberOfStudentstChanged(false);
}

void StudentCollectionController::notificationStudentLeave(const COrluneNotification& n) {
    if (IsMember(n.mapInfo))
        resetStandardStudent(n.mapInfo);
    else
        removeStudentFromClassGUI(n.mapInfo, true);
}

void StudentCollectionController::notificationThumbnailReceived(const COrluneNotification& n) {
    const std::int16_t nId = McsId(n.mapInfo);
    if (nId == 0) {
        LogInfo("Thumbnail has been received with zero MCS identifier");
        return;
    }
    const QImage image = n.mapInfo.value(tn::kStudentThumbnail).value<QImage>();
    if (image.isNull())
        return;  // the cell keeps its last picture
    if (m_pThumbnailZoomWindow && m_pThumbnailZoomWindow->studentMcsId() == nId)
        m_pThumbnailZoomWindow->setImage(image);
    const int nIndex = indexOfMcsId(nId);
    if (nIndex < 0)
        return;
    m_pStudents[nIndex].insert(tn::kStudentThumbnail, image);
    // One row's data changes: the view repaints that cell alone.
    if (m_pThumbnailsColView && nIndex < m_pThumbnailsColView->count()) {
        QAbstractItemModel* pModel = m_pThumbnailsColView->model();
        const QModelIndex index = pModel->index(nIndex, 0);
        QVariantMap info = index.data(OrluneCollectionView::kInfoRole).toMap();
        info.insert(tn::kStudentThumbnail, image);
        pModel->setData(index, info, OrluneCollectionView::kInfoRole);
    }
}

void StudentCollectionController::notificationLiveViewReceived(const COrluneNotification& n) {
    const std::int16_t nId = McsId(n.mapInfo);
    if (nId == 0) {
        LogInfo("Live view has been received with zero MCS identifier");
        return;
    }
    const QImage image = n.mapInfo.value(tn::kStudentThumbnail).value<QImage>();
    if (image.isNull())
        return;
    const int nIndex = indexOfMcsId(nId);
    if (nIndex < 0 || !m_liveViewSink)
        return;
    m_liveViewSink(image, nId, m_pStudents[nIndex].value(kStudentID).toString(),
                   m_pStudents[nIndex].value(kStudentName).toString());
}

// Zoom window.

void StudentCollectionController::thumbnailHover(int nRow) {
    if (nRow < 0 || nRow >= m_pStudents.size())
        return;
    QVariantMap info = m_pStudents[nRow];
    info.remove(kItemView);
    m_spCenter->post(kThumbnailZoom, this, info);
}

void StudentCollectionController::notificationStudentThumbnailZoom(const COrluneNotification& n) {
    auto spHost = host();
    if (!spHost || !spHost->canDisplayZoomWindow())
        return;
    const int nIndex = indexOfStudentId(n.mapInfo.value(kStudentID).toString());
    if (nIndex < 0)
        return;
    // A second request closes the window, whichever student it shows.
    if (m_pThumbnailZoomWindow) {
        closeZoomWindow();
        return;
    }
    displayZoomWindow(nIndex);
}

void StudentCollectionController::notificationZoomWindowMouseExited(const COrluneNotification& n) {
    (void)n;
    closeZoomWindow();
}

void StudentCollectionController::notificationStudentItemMoved(const COrluneNotification& n) {
    if (m_pThumbnailZoomWindow && m_pThumbnailZoomWindow->studentMcsId() == McsId(n.mapInfo))
        closeZoomWindow();
}

QPoint StudentCollectionController::placeZoomWindow(const QPoint& cellTopLeft, const QRect& thumbnail,
                                                    const QSize& zoomWindow, const QRect& area) {
    int x = cellTopLeft.x() + thumbnail.x() - (zoomWindow.width() - thumbnail.width()) / 2;
    x = std::max(area.left(), std::min(x, area.left() + area.width() - zoomWindow.width()));
    int y = cellTopLeft.y() + thumbnail.y() - (zoomWindow.height() - thumbnail.height()) / 2;
    y = std::max(area.top(), std::min(y, area.top() + area.height() - zoomWindow.height()));
    return {x, y};
}

void StudentCollectionController::displayZoomWindow(int nRow) {
    auto spHost = host();
    QWidget* pMainWindow = spHost ? spHost->getMainWindow() : nullptr;
    if (!pMainWindow || !m_pThumbnailsColView || nRow < 0 || nRow >= m_pStudents.size())
        return;
    if (m_pThumbnailZoomWindow) {
        m_pThumbnailZoomWindow->close();
        m_pThumbnailZoomWindow->deleteLater();
    }
    const QVariantMap& entry = m_pStudents[nRow];
    // A child window of the main window, which owns it.
    m_pThumbnailZoomWindow = new ThumbnailZoomWindowController(m_spCenter, pMainWindow);
    m_pThumbnailZoomWindow->setStudentMcsId(McsId(entry));
    m_pThumbnailZoomWindow->setImage(entry.value(tn::kStudentThumbnail).value<QImage>());
    m_pThumbnailZoomWindow->setName(entry.value(kStudentName).toString());

    const QModelIndex index = m_pThumbnailsColView->model()->index(nRow, 0);
    m_zoomedCellRect = m_pThumbnailsColView->visualRect(index);
    const QPoint cellTopLeft = m_pThumbnailsColView->viewport()->mapToGlobal(m_zoomedCellRect.topLeft());
    QScreen* pScreen = pMainWindow->screen() ? pMainWindow->screen() : QGuiApplication::primaryScreen();
    const QRect screen = pScreen ? pScreen->geometry() : QRect(0, 0, 1 << 16, 1 << 16);
    // The zoom stays over the grid: the sidebar, the toolbar and the other
    // programs' windows stay in view.
    QWidget* pViewport = m_pThumbnailsColView->viewport();
    QRect area = QRect(pViewport->mapToGlobal(QPoint(0, 0)), pViewport->size()).intersected(screen);
    if (area.isEmpty())
        area = screen;
    const QRect thumbnail = StudentItemController::thumbnailRect(m_pItemDelegate ? m_pItemDelegate->zoomLevel() : 2);
    const QPoint windowAt = placeZoomWindow(cellTopLeft, thumbnail, m_pThumbnailZoomWindow->size(), area);
    m_pThumbnailZoomWindow->move(windowAt);
    m_pThumbnailZoomWindow->show();
    m_pThumbnailZoomWindow->raise();
    spHost->updateThumbnailImageSize(m_pThumbnailZoomWindow->thumbnailImageSize());
}

void StudentCollectionController::closeZoomWindow() {
    auto spHost = host();
    if (!m_pThumbnailZoomWindow || !spHost || !spHost->getMainWindow())
        return;
    // Deleted on a later turn: the close may come from the window's own events.
    m_pThumbnailZoomWindow->close();
    m_pThumbnailZoomWindow->deleteLater();
    m_pThumbnailZoomWindow = nullptr;
    spHost->updateThumbnailImageSize(getThumnailImageSize());
}

void StudentCollectionController::checkZoomedCellMoved() {
    if (!m_pThumbnailZoomWindow || !m_pThumbnailsColView)
        return;
    const int nRow = indexOfMcsId(m_pThumbnailZoomWindow->studentMcsId());
    if (nRow < 0)
        return;
    const QRect rect = m_pThumbnailsColView->visualRect(m_pThumbnailsColView->model()->index(nRow, 0));
    if (rect == m_zoomedCellRect)
        return;
    m_zoomedCellRect = rect;
    QVariantMap info = m_pStudents[nRow];
    info.remove(kItemView);
    m_spCenter->post(kStudentItemMoved, this, info);
}

// Drop of computers from the network browser.

bool StudentCollectionController::canAcceptDrop() {
    auto spHost = host();
    return spHost && spHost->canEditClassroomStudents();
}

bool StudentCollectionController::acceptDrop(const QByteArray& payload) {
    const auto decoded = NetworkMachineDragPayload::decode(payload);
    if (!decoded) {
        LogWarning("[collectionView::acceptDrop] the dropped data is not a list of machines");
        return false;
    }
    LogInfo("[collectionView::acceptDrop] adding " + std::to_string(decoded->nItems) + " machines");
    auto spHost = host();
    if (!spHost)
        return true;
    if (auto spActions = spHost->getClassroomActionsDelegate())
        spActions->recordHitEvent(QStringLiteral("thumbnailArea"), QStringLiteral("addStudents"),
                                  QStringLiteral("dragAndDrop"), static_cast<int>(decoded->nItems));
    const QString strClassroomId = spHost->getCurrentClassroomId();
    const auto spManager = spHost->getClassroomManagerDelegate();

    for (const QVariant& machine : decoded->machines) {
        const QVariantMap mapMachine = machine.toMap();
        const QString strName = mapMachine.value(tn::kMachineHostName).toString();
        if (getStudentNames().contains(strName))
            continue;
        QVariantMap mapStudent{{kStudentName, strName},
                               {kStudentIP, mapMachine.value(tn::kMachineIp)},
                               {kStudentMAC, mapMachine.value(tn::kMachineMac)},
                               {tn::kStudentThumbnail, getStudentDisconnectedImage()},
                               {kStudentIsAddedByTeacher, true},
                               {tn::kStudentMCSId, 0},
                               {kStudentIsConnected, false}};
        // Without the classroom's record the cell would be a student that
        // no later join, leave or save knows about.
        if (spManager && !spManager->addStudentToClassroom(strClassroomId, mapStudent)) {
            LogError("[collectionView::acceptDrop] the classroom did not take the machine " + strName.toStdString());
            continue;
        }
        addStudentInClassGUI(mapStudent);
    }
    spHost->numberOfStudentstChanged(false);
    if (spManager)
        spManager->saveClassroomToStorage(strClassroomId);
    return true;
}

}  // namespace orlune
