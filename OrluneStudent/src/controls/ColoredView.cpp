#include "controls/ColoredView.h"

#include <QPaintEvent>
#include <QPainter>

namespace orlune {

CColoredView::CColoredView(QWidget* pParent) : QWidget(pParent) {}

void CColoredView::setBackgroundColor(const QColor& color) {
    m_backgroundColor = color;
    update();
}

void CColoredView::paintEvent(QPaintEvent* pEvent) {
    QPainter painter(this);
    painter.fillRect(pEvent->rect(), m_backgroundColor);
}

}  // namespace orlune
