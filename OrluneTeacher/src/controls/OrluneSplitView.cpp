#include "controls/OrluneSplitView.h"

namespace orlune {

OrluneSplitView::OrluneSplitView(Qt::Orientation eOrientation, QWidget* pParent)
    : QSplitter(eOrientation, pParent), m_nVisibleThickness(handleWidth()) {
    setHandleWidth(0);
}

void OrluneSplitView::setShouldHideDivider(bool bHide) {
    m_bShouldHideDivider = bHide;
    setHandleWidth(bHide ? 0 : m_nVisibleThickness);
}

}  // namespace orlune
