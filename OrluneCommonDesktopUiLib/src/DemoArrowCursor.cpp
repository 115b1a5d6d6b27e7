#include "DemoArrowCursor.h"

#include <QPainter>
#include <QPolygon>

namespace orlune {

namespace {

QImage DrawArrow() {
    // The classic arrow outline, tip at (0, 0), in a 12 x 19 box.
    const QPolygon outline(
        {QPoint(0, 0), QPoint(0, 15), QPoint(4, 11), QPoint(7, 18), QPoint(9, 17), QPoint(6, 10), QPoint(11, 10)});
    QImage arrow(12, 19, QImage::Format_ARGB32_Premultiplied);
    arrow.fill(Qt::transparent);
    QPainter painter(&arrow);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::black);
    painter.drawPolygon(outline);
    painter.end();
    // The tip is where the sender's pointer is; keep it visible whatever the
    // rasteriser did with the outline's first corner.
    arrow.setPixel(0, 0, qRgba(0, 0, 0, 255));
    return arrow;
}

}  // namespace

const QImage& DemoArrowCursor() {
    static const QImage s_arrow = DrawArrow();
    return s_arrow;
}

}  // namespace orlune
