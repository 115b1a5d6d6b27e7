#include "controls/StretchableImageView.h"

#include <QPainter>
#include <qdrawutil.h>

#include <cmath>

#include "OrluneLogger.h"

namespace orlune {

CStretchableImageView::CStretchableImageView(QWidget* pParent) : QWidget(pParent) {}

void CStretchableImageView::setImage(const QPixmap& image) {
    m_image = image;
    update();
}

bool CStretchableImageView::initializeWithCapWidth(double capWidth, double capHeight) {
    if (!(capWidth > 0 && capHeight > 0 && 2 * capWidth < 1 && 2 * capHeight < 1)) {
        LogError("Stretchable picture: cap fractions out of range, kept the previous cap");
        return false;
    }
    const QSizeF size = m_image.deviceIndependentSize();
    m_capRect = QRectF(capWidth * size.width(), capHeight * size.height(), size.width() * (1 - 2 * capWidth),
                       size.height() * (1 - 2 * capHeight));
    update();
    return true;
}

void CStretchableImageView::setCapRect(const QRectF& capRect) {
    m_capRect = capRect;
    update();
}

void CStretchableImageView::paintEvent(QPaintEvent*) {
    if (m_image.isNull()) {
        return;
    }
    const QSizeF size = m_image.deviceIndependentSize();
    // The cap rectangle clipped to the picture, so a bad cap never asks for
    // pieces outside it.
    const QRectF cap = m_capRect.intersected(QRectF(QPointF(0, 0), size));
    const QMargins margins(static_cast<int>(std::lround(cap.left())), static_cast<int>(std::lround(cap.top())),
                           static_cast<int>(std::lround(size.width() - cap.right())),
                           static_cast<int>(std::lround(size.height() - cap.bottom())));
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1);
    qDrawBorderPixmap(&painter, rect(), margins, m_image);
}

}  // namespace orlune
