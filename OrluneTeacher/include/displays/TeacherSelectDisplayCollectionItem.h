#pragma once

#include <QColor>
#include <QSize>

#include "OrluneBaseCollectionViewItem.h"

namespace orlune {

// Paints one display picture of the display chooser from its dictionary's
// "image", with a 3-point blue border while selected. Main thread only.
class TeacherSelectDisplayCollectionItem : public OrluneBaseCollectionViewItem {
public:
    static constexpr int kBorderWidth = 3;

    using OrluneBaseCollectionViewItem::OrluneBaseCollectionViewItem;

    // The cell, and the picture inside it.
    static QSize itemSize();
    static QRect imageRect();
    static QColor selectionColour() { return QColor(109, 169, 243); }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void paintInfo(QPainter* pPainter, const QStyleOptionViewItem& option, const QModelIndex& index,
                   const QVariantMap& info) const override;
};

}  // namespace orlune
