#include "FixedSplitViewDelegate.h"

namespace orlune {

FixedSplitViewDelegate::FixedSplitViewDelegate(Qt::Orientation eOrientation, QWidget* pParent)
    : QSplitter(eOrientation, pParent) {
    setHandleWidth(0);
    setChildrenCollapsible(false);
}

void FixedSplitViewDelegate::setPanes(QWidget* pFirst, QWidget* pSecond) {
    addWidget(pFirst);
    addWidget(pSecond);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    for (int nIndex = 0; nIndex < count(); ++nIndex)
        handle(nIndex)->setEnabled(false);
}

}  // namespace orlune
