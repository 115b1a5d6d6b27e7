#include "displays/TeacherSelectDisplayCollectionItem.h"

#include <QImage>
#include <QPainter>
#include <QStyle>

namespace orlune {

namespace {
constexpr int kDisplayItemMargin = 8;
constexpr int kDisplayImageWidth = 160;
constexpr int kDisplayImageHeight = 100;
}  // namespace

QSize TeacherSelectDisplayCollectionItem::itemSize() {
    return {kDisplayImageWidth + 2 * kDisplayItemMargin, kDisplayImageHeight + 2 * kDisplayItemMargin};
}

QRect TeacherSelectDisplayCollectionItem::imageRect() {
    return {kDisplayItemMargin, kDisplayItemMargin, kDisplayImageWidth, kDisplayImageHeight};
}

QSize TeacherSelectDisplayCollectionItem::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    (void)option;
    (void)index;
    return itemSize();
}

void TeacherSelectDisplayCollectionItem::paintInfo(QPainter* pPainter, const QStyleOptionViewItem& option,
                                                   const QModelIndex& index, const QVariantMap& info) const {
    (void)index;
    pPainter->save();
    const QRect target = imageRect().translated(option.rect.topLeft());
    const QImage image = info.value(QStringLiteral("image")).value<QImage>();
    if (!image.isNull())
        pPainter->drawImage(target, image);
    if (option.state & QStyle::State_Selected) {
        QPen pen(selectionColour(), kBorderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        pPainter->setPen(pen);
        pPainter->setBrush(Qt::NoBrush);
        // The border lies inside the picture's edge, as a layer border does.
        const qreal dInset = kBorderWidth / 2.0;
        pPainter->drawRect(QRectF(target).adjusted(dInset, dInset, -dInset, -dInset));
    }
    pPainter->restore();
}

}  // namespace orlune
