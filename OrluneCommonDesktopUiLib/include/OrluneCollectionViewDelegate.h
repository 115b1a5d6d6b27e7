#pragma once

#include <QList>

namespace orlune {

class OrluneCollectionView;

// What a collection view tells its owner. Both are optional: the defaults do
// nothing.
class OrluneCollectionViewDelegate {
public:
    virtual ~OrluneCollectionViewDelegate() = default;

    // After every change of the selection, the new selected rows in order
    // (empty when nothing is selected).
    virtual void selectionIndexesChanged(OrluneCollectionView& view, const QList<int>& rows) {
        (void)view;
        (void)rows;
    }
    // Return or Enter while the view has the focus.
    virtual void returnKeyPressed() {}
};

}  // namespace orlune
