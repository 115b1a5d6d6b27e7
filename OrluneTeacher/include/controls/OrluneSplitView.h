#pragma once

#include <QSplitter>

namespace orlune {

// A split whose divider can take no room at all: while shouldHideDivider is
// set (the start) the handle is zero thick; otherwise it has the style's
// thickness. Changing it does not re-lay the panes; the owner does that.
class OrluneSplitView : public QSplitter {
public:
    explicit OrluneSplitView(Qt::Orientation eOrientation, QWidget* pParent = nullptr);

    void setShouldHideDivider(bool bHide);
    bool shouldHideDivider() const { return m_bShouldHideDivider; }

private:
    int m_nVisibleThickness = 0;
    bool m_bShouldHideDivider = true;
};

}  // namespace orlune
