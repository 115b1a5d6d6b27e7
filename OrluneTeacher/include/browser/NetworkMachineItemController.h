#pragma once

#include <QSize>

#include "OrluneBaseCollectionViewItem.h"

namespace orlune {

// Paints one computer of the network browser's list from its network machine
// dictionary: a light grey box with rounded corners behind a selected cell,
// and the "MachineHostName" on a pill (OrluneTextFieldCell) in the selection
// colour while selected, in the list's background colour otherwise. Main
// thread only.
class NetworkMachineItemController : public OrluneBaseCollectionViewItem {
public:
    static constexpr qreal kSelectionRadius = 2.0;

    using OrluneBaseCollectionViewItem::OrluneBaseCollectionViewItem;

    // Every cell has this size; it is also the list's largest item.
    static QSize itemSize();

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void paintInfo(QPainter* pPainter, const QStyleOptionViewItem& option, const QModelIndex& index,
                   const QVariantMap& info) const override;
};

}  // namespace orlune
