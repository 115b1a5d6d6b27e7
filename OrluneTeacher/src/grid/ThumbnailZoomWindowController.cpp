#include "grid/ThumbnailZoomWindowController.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "queue/OrluneNotificationCenter.h"

namespace orlune {

namespace {
constexpr int kZoomMargin = 8;
constexpr int kNameHeight = 26;
constexpr double kCornerRadius = 7.0;
}  // namespace

ThumbnailZoomWindowController::ThumbnailZoomWindowController(std::shared_ptr<COrluneNotificationCenter> spCenter,
                                                             QWidget* pParent)
    : QWidget(pParent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_spCenter(std::move(spCenter)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    setFixedSize(kThumbnailWidth + 2 * kZoomMargin, kThumbnailHeight + 2 * kZoomMargin + kNameHeight);
    m_pNameTextField = new QLabel(this);  // owned by the window
    m_pNameTextField->setAlignment(Qt::AlignCenter);
    m_pNameTextField->setStyleSheet(QStringLiteral("color: white;"));
    m_pNameTextField->setGeometry(kZoomMargin, kZoomMargin + kThumbnailHeight, kThumbnailWidth, kNameHeight);
}

QRect ThumbnailZoomWindowController::thumbnailRect() const {
    return {kZoomMargin, kZoomMargin, kThumbnailWidth, kThumbnailHeight};
}

void ThumbnailZoomWindowController::setImage(const QImage& image) {
    m_image = image;
    update(thumbnailRect());
}

void ThumbnailZoomWindowController::setName(const QString& strName) {
    m_pNameTextField->setText(strName);
}

QString ThumbnailZoomWindowController::name() const {
    return m_pNameTextField->text();
}

void ThumbnailZoomWindowController::paintEvent(QPaintEvent* pEvent) {
    (void)pEvent;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(frame, QColor(0, 0, 0, 200));
    const QRect thumb = thumbnailRect();
    painter.fillRect(thumb, Qt::black);
    if (!m_image.isNull()) {
        const QSize fitted = m_image.size().scaled(thumb.size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(thumb.x() + (thumb.width() - fitted.width()) / 2,
                                thumb.y() + (thumb.height() - fitted.height()) / 2, fitted.width(), fitted.height()),
                          m_image);
    }
}

void ThumbnailZoomWindowController::mouseMoveEvent(QMouseEvent* pEvent) {
    const bool bInside = thumbnailRect().contains(pEvent->position().toPoint());
    if (m_bPointerInside && !bInside)
        notifyMouseExited();
    m_bPointerInside = bInside;
    QWidget::mouseMoveEvent(pEvent);
}

void ThumbnailZoomWindowController::leaveEvent(QEvent* pEvent) {
    // The window is little more than its picture: leaving it leaves the picture.
    notifyMouseExited();
    m_bPointerInside = false;
    QWidget::leaveEvent(pEvent);
}

void ThumbnailZoomWindowController::notifyMouseExited() {
    if (m_spCenter)
        m_spCenter->post(QStringLiteral("NotificationMouseExited"), this);
}

}  // namespace orlune
