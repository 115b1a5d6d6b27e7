#include "controls/ButtonCell.h"

#include <QPainter>

namespace orlune {

CButtonCell::CButtonCell(QWidget* pParent) : QAbstractButton(pParent) {}

void CButtonCell::setImage(const QPixmap& image) {
    m_image = image;
    update();
}

void CButtonCell::setAlternativeImage(const QPixmap& image) {
    m_alternativeImage = image;
    update();
}

QSize CButtonCell::sizeHint() const {
    return m_image.isNull() ? QSize(16, 16) : m_image.deviceIndependentSize().toSize();
}

void CButtonCell::paintEvent(QPaintEvent*) {
    const QPixmap image = displayedImage();
    if (!image.isNull()) {
        QPainter(this).drawPixmap(rect(), image);
    }
}

}  // namespace orlune
