#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>

class QAbstractItemView;

namespace orlune {

// The hover timer of a grid of thumbnails (one for all cells): the pointer
// entering a cell's thumbnail area starts it, leaving that area stops it,
// and when it runs out the cell is reported once. A running timer is never
// restarted. A relayout under the resting pointer starts it again.
// Main thread only.
class OrluneThumbnailHover : public QObject {
public:
    static constexpr double kDefaultHoverTime = 1.5;

    // thumbnailRect: the thumbnail area inside a cell, in cell coordinates.
    OrluneThumbnailHover(QAbstractItemView* pView, std::function<QRect()> thumbnailRect,
                         std::function<void(int nRow)> thumbnailHover);

    double hoverTime() const { return m_dHoverTime; }
    void setHoverTime(double dSeconds) { m_dHoverTime = dSeconds; }
    bool isTimerActive() const { return m_timer.isActive(); }
    int timerInterval() const { return m_timer.interval(); }
    // The row whose thumbnail the pointer is over, -1 for none.
    int hoverRow() const { return m_nRow; }

    // The pointer at this viewport position.
    void pointerAt(const QPoint& pos);
    void pointerLeft();
    // The cells moved: checks where the resting pointer is now.
    void relayout();

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    int rowAt(const QPoint& pos) const;
    void setupZoomTimer();

    QPointer<QAbstractItemView> m_pView;
    std::function<QRect()> m_thumbnailRect;
    std::function<void(int)> m_thumbnailHover;
    double m_dHoverTime = kDefaultHoverTime;
    QTimer m_timer;
    int m_nRow = -1;
};

}  // namespace orlune
