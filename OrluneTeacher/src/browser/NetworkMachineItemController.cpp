#include "browser/NetworkMachineItemController.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include "controls/OrluneTextFieldCell.h"
#include "hub/TeacherNotifications.h"

namespace orlune {

namespace {
constexpr int kMachineItemMargin = 3;
// Room on the left for the computer's picture, which stays empty.
constexpr int kMachineImageWidth = 24;
}  // namespace

QSize NetworkMachineItemController::itemSize() {
    return {220, 30};
}

QSize NetworkMachineItemController::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    (void)option;
    (void)index;
    return itemSize();
}

void NetworkMachineItemController::paintInfo(QPainter* pPainter, const QStyleOptionViewItem& option,
                                             const QModelIndex& index, const QVariantMap& info) const {
    (void)index;
    pPainter->save();
    const bool bSelected = option.state & QStyle::State_Selected;
    const QColor controlBackground = option.palette.color(QPalette::Base);
    const QRectF box = QRectF(option.rect).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(box, kSelectionRadius, kSelectionRadius);
    pPainter->setRenderHint(QPainter::Antialiasing);
    pPainter->fillPath(path, bSelected ? QColor(Qt::lightGray) : controlBackground);

    OrluneTextFieldCell cell;
    cell.setParentBackground(controlBackground);
    cell.setBackgroundColor(bSelected ? option.palette.color(QPalette::Highlight) : controlBackground);
    const QRectF name(option.rect.x() + kMachineItemMargin + kMachineImageWidth, option.rect.y() + kMachineItemMargin,
                      option.rect.width() - 2 * kMachineItemMargin - kMachineImageWidth,
                      option.rect.height() - 2 * kMachineItemMargin);
    pPainter->setPen(option.palette.color(bSelected ? QPalette::HighlightedText : QPalette::Text));
    cell.drawWithFrame(*pPainter, name, info.value(teacher_notifications::kMachineHostName).toString(), option.font);
    pPainter->restore();
}

}  // namespace orlune
