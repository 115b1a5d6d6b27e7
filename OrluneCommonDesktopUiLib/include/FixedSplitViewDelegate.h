#pragma once

#include <QSplitter>

namespace orlune {

// A split of two panes whose first pane keeps its size: when the split grows
// or shrinks, the second pane takes all of the change, and the divider can
// be neither seen nor dragged.
class FixedSplitViewDelegate : public QSplitter {
public:
    explicit FixedSplitViewDelegate(Qt::Orientation eOrientation, QWidget* pParent = nullptr);

    // The two panes, in order; the first keeps the size it has when shown.
    void setPanes(QWidget* pFirst, QWidget* pSecond);
};

}  // namespace orlune
