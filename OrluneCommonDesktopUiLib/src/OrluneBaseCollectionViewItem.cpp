#include "OrluneBaseCollectionViewItem.h"

#include "OrluneCollectionView.h"

namespace orlune {

void OrluneBaseCollectionViewItem::paint(QPainter* pPainter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    paintInfo(pPainter, option, index, index.data(OrluneCollectionView::kInfoRole).toMap());
}

void OrluneBaseCollectionViewItem::paintInfo(QPainter* pPainter, const QStyleOptionViewItem& option,
                                             const QModelIndex& index, const QVariantMap& info) const {
    (void)info;
    QStyledItemDelegate::paint(pPainter, option, index);
}

}  // namespace orlune
