#include "grid/OrluneThumbnailHover.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>

#include <cmath>

namespace orlune {

OrluneThumbnailHover::OrluneThumbnailHover(QAbstractItemView* pView, std::function<QRect()> thumbnailRect,
                                           std::function<void(int nRow)> thumbnailHover)
    : QObject(pView),
      m_pView(pView),
      m_thumbnailRect(std::move(thumbnailRect)),
      m_thumbnailHover(std::move(thumbnailHover)) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_nRow >= 0 && m_thumbnailHover)
            m_thumbnailHover(m_nRow);
    });
    if (m_pView) {
        m_pView->setMouseTracking(true);
        m_pView->viewport()->installEventFilter(this);
    }
}

int OrluneThumbnailHover::rowAt(const QPoint& pos) const {
    if (!m_pView)
        return -1;
    const QModelIndex index = m_pView->indexAt(pos);
    if (!index.isValid())
        return -1;
    const QRect thumb = m_thumbnailRect().translated(m_pView->visualRect(index).topLeft());
    return thumb.contains(pos) ? index.row() : -1;
}

void OrluneThumbnailHover::setupZoomTimer() {
    if (m_timer.isActive())
        return;
    m_timer.start(static_cast<int>(std::lround(m_dHoverTime * 1000)));
}

void OrluneThumbnailHover::pointerAt(const QPoint& pos) {
    const int nRow = rowAt(pos);
    if (nRow == m_nRow)
        return;
    m_timer.stop();
    m_nRow = nRow;
    if (nRow >= 0)
        setupZoomTimer();
}

void OrluneThumbnailHover::pointerLeft() {
    m_timer.stop();
    m_nRow = -1;
}

void OrluneThumbnailHover::relayout() {
    if (!m_pView || !m_pView->isVisible())
        return;
    const QPoint pos = m_pView->viewport()->mapFromGlobal(QCursor::pos());
    const int nRow = m_pView->viewport()->rect().contains(pos) ? rowAt(pos) : -1;
    if (nRow < 0) {
        pointerLeft();
        return;
    }
    if (nRow != m_nRow)
        m_timer.stop();
    m_nRow = nRow;
    setupZoomTimer();
}

bool OrluneThumbnailHover::eventFilter(QObject* pWatched, QEvent* pEvent) {
    switch (pEvent->type()) {
        case QEvent::MouseMove:
            pointerAt(static_cast<QMouseEvent*>(pEvent)->position().toPoint());
            break;
        case QEvent::Leave:
            pointerLeft();
            break;
        case QEvent::Resize:
            relayout();
            break;
        default:
            break;
    }
    return QObject::eventFilter(pWatched, pEvent);
}

}  // namespace orlune
