#pragma once

#include <QStyledItemDelegate>
#include <QVariantMap>

namespace orlune {

// Paints the cells of an OrluneCollectionView. Each cell is painted from its
// dictionary; the base paints the row as a plain item, subclasses show their
// own data.
class OrluneBaseCollectionViewItem : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* pPainter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    virtual void paintInfo(QPainter* pPainter, const QStyleOptionViewItem& option, const QModelIndex& index,
                           const QVariantMap& info) const;
};

}  // namespace orlune
