#include "liveview/TeacherLiveViewManager.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "hub/TeacherNotifications.h"

namespace orlune {

namespace tn = teacher_notifications;

const QSize TeacherLiveViewManager::kMinimumSize(320, 180);

TeacherLiveViewWindow::TeacherLiveViewWindow(std::function<void(TeacherLiveViewWindow*)> willClose)
    : QWidget(nullptr, Qt::Window), m_willClose(std::move(willClose)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(TeacherLiveViewManager::kMinimumSize);
}

void TeacherLiveViewWindow::setImage(const QImage& image) {
    m_image = image;
    update();
}

void TeacherLiveViewWindow::paintEvent(QPaintEvent* pEvent) {
    (void)pEvent;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_image.isNull())
        return;
    const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(
        QRect((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height()),
        m_image);
}

void TeacherLiveViewWindow::closeEvent(QCloseEvent* pEvent) {
    QWidget::closeEvent(pEvent);
    if (pEvent->isAccepted() && m_willClose)
        m_willClose(this);
}

void TeacherLiveViewManager::CDeleteLater::operator()(TeacherLiveViewWindow* pWindow) const {
    // Never inside the window's own close handling: a later turn deletes it.
    if (pWindow)
        pWindow->deleteLater();
}

std::shared_ptr<TeacherLiveViewManager> TeacherLiveViewManager::Create(CDependencies dependencies) {
    std::shared_ptr<TeacherLiveViewManager> spManager(new TeacherLiveViewManager(std::move(dependencies)));
    std::weak_ptr<TeacherLiveViewManager> wpManager = spManager;
    spManager->m_tokenLeave =
        spManager->m_deps.spCenter->addObserver(tn::kStudentLeave, nullptr, [wpManager](const COrluneNotification& n) {
            if (auto sp = wpManager.lock())
                ORLUNE_GUARDED_VOID([&] { sp->studentLeft(n); });
        });
    return spManager;
}

TeacherLiveViewManager::TeacherLiveViewManager(CDependencies dependencies) : m_deps(std::move(dependencies)) {
    if (!m_deps.spCenter)
        m_deps.spCenter = COrluneNotificationCenter::defaultCenter();
}

TeacherLiveViewManager::~TeacherLiveViewManager() {
    m_tokenLeave.reset();
    for (auto& [nId, pWindow] : m_mapWindows) {
        (void)nId;
        if (pWindow) {
            pWindow->setIsClosed(true);
            pWindow->hide();
        }
    }
    m_mapWindows.clear();
}

QRect TeacherLiveViewManager::screenFrame() const {
    if (m_deps.screenFrame)
        return m_deps.screenFrame();
    QScreen* pScreen = QGuiApplication::primaryScreen();
    return pScreen ? pScreen->geometry() : QRect();
}

QRect TeacherLiveViewManager::visibleFrame() const {
    if (m_deps.visibleFrame)
        return m_deps.visibleFrame();
    QScreen* pScreen = QGuiApplication::primaryScreen();
    return pScreen ? pScreen->availableGeometry() : QRect();
}

bool TeacherLiveViewManager::canOpenWindows() const {
    return m_deps.selectedMcsIds && !m_deps.selectedMcsIds().empty();
}

void TeacherLiveViewManager::startLiveView() {
    m_bLiveViewActive = true;
    std::set<std::int16_t> ids;
    if (m_deps.selectedMcsIds) {
        for (std::int16_t nId : m_deps.selectedMcsIds())
            ids.insert(nId);
    }
    m_startedMCSIds = std::move(ids);
}

void TeacherLiveViewManager::stopLiveView() {
    std::vector<QString> keys;
    for (const auto& entry : m_mapWindows)
        keys.push_back(entry.first);
    for (const QString& strKey : keys)
        closeWindowForKey(strKey);
    m_bLiveViewActive = false;
    m_startedMCSIds.reset();
}

QSize TeacherLiveViewManager::defaultFillSizeForSize(const QSize& picture) const {
    const QRect visible = visibleFrame();
    const double dMaxH = visible.height() - 60.0;
    const double dFillH = static_cast<double>(picture.height()) / picture.width() * 1024.0;
    double dWidth = 1024;
    double dHeight = dFillH;
    if (dFillH > dMaxH) {
        dWidth = 1024.0 * dMaxH / dFillH;
        dHeight = dMaxH;
    } else if (visible.width() < 1024) {
        dWidth = visible.width();
        dHeight = dFillH * visible.width() / 1024.0;
    }
    return {static_cast<int>(dWidth), static_cast<int>(dHeight) + kTitleHeight};
}

void TeacherLiveViewManager::updateWindowCoordinatesForSize(const QSize& frame) {
    // In the desktop's coordinates: the main screen need not begin at (0,0)
    // when there are several.
    const QRect screen = screenFrame();
    const int nRight = screen.x() + screen.width();
    const int nBottom = screen.y() + screen.height();
    const int nW = frame.width(), nH = frame.height();
    int nX = m_nLastX;
    if (m_nDirectionX > 0) {
        if (nX + nW + kCascadeStep <= nRight) {
            nX += kCascadeStep;
        } else {
            m_nDirectionX = -m_nDirectionX;
            nX -= kCascadeStep;
        }
    } else if (nX - kCascadeStep >= screen.x()) {
        nX -= kCascadeStep;
    } else {
        m_nDirectionX = -m_nDirectionX;
        nX += kCascadeStep;
    }
    // Screen coordinates grow downwards: y is the top edge.
    int nTop = m_nLastY;
    if (m_nDirectionY > 0) {
        if (nTop + kCascadeStep + nH <= nBottom) {
            nTop += kCascadeStep;
        } else {
            m_nDirectionY = -m_nDirectionY;
            nTop -= kCascadeStep;
        }
    } else if (nTop - kCascadeStep >= screen.y()) {
        nTop -= kCascadeStep;
    } else {
        m_nDirectionY = -m_nDirectionY;
        nTop += kCascadeStep;
    }
    m_nLastX = nX;
    m_nLastY = nTop;
}

void TeacherLiveViewManager::showImage(const QImage& image, std::int16_t nMcsId, const QString& strStudentId,
                                       const QString& strMachineName) {
    if (!m_bLiveViewActive || !m_startedMCSIds || !m_startedMCSIds->contains(nMcsId))
        return;
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return;  // no picture: nothing to size a window by
    if (strStudentId.isEmpty())
        return;  // no student to keep a window for
    auto it = m_mapWindows.find(strStudentId);
    if (it == m_mapWindows.end()) {
        const QSize frame = defaultFillSizeForSize(image.size());
        if (!m_mapWindows.empty()) {
            updateWindowCoordinatesForSize(frame);
        } else {
            const QRect screen = screenFrame();
            m_nDirectionX = 1;
            m_nDirectionY = 1;
            m_nLastX = screen.x() + static_cast<int>((screen.width() - frame.width()) * 0.5);
            m_nLastY = screen.y() + static_cast<int>((screen.height() - frame.height()) * 0.5);
        }
        std::weak_ptr<TeacherLiveViewManager> wpSelf = weak_from_this();
        // Owned by the map; deleted on a later turn (see CDeleteLater).
        WindowPtr pWindow(new TeacherLiveViewWindow([wpSelf](TeacherLiveViewWindow* pClosing) {
            if (auto spSelf = wpSelf.lock())
                ORLUNE_GUARDED_VOID([&] { spSelf->windowWillClose(pClosing); });
        }));
        pWindow->setIsClosed(false);
        pWindow->setWindowTitle(strMachineName);
        pWindow->resize(frame.width(), std::max(frame.height() - kTitleHeight, kMinimumSize.height()));
        pWindow->move(m_nLastX, m_nLastY);
        pWindow->show();
        pWindow->raise();
        pWindow->activateWindow();
        it = m_mapWindows.emplace(strStudentId, std::move(pWindow)).first;
    }
    if (!it->second->isClosed())
        it->second->setImage(image);
}

TeacherLiveViewWindow* TeacherLiveViewManager::window(const QString& strStudentId) const {
    auto it = m_mapWindows.find(strStudentId);
    return it == m_mapWindows.end() ? nullptr : it->second.get();
}

void TeacherLiveViewManager::windowWillClose(TeacherLiveViewWindow* pWindow) {
    pWindow->setIsClosed(true);
    stopFeatureIfAllLiveViewWindowsAreClosed();
}

void TeacherLiveViewManager::studentLeft(const COrluneNotification& n) {
    closeWindowForKey(n.mapInfo.value(tn::kStudentID).toString());
}

void TeacherLiveViewManager::closeWindowForKey(const QString& strStudentId) {
    auto it = m_mapWindows.find(strStudentId);
    if (it == m_mapWindows.end())
        return;
    // Taken out of the map first: the close below may stop live view, which
    // walks the map again.
    WindowPtr pWindow = std::move(it->second);
    m_mapWindows.erase(it);
    if (pWindow && !pWindow->isClosed())
        pWindow->close();
}

void TeacherLiveViewManager::stopFeatureIfAllLiveViewWindowsAreClosed() {
    for (const auto& entry : m_mapWindows) {
        if (entry.second && !entry.second->isClosed())
            return;
    }
    if (!m_bLiveViewActive)
        return;
    if (m_deps.turnOff)
        m_deps.turnOff();
    if (m_deps.validateVisibleItems)
        m_deps.validateVisibleItems();
}

}  // namespace orlune
