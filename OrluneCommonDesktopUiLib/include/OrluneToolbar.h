#pragma once

#include <QToolBar>

namespace orlune {

// The window's toolbar. validateVisibleItems asks every visible
// OrluneToolbarItem to update itself (UpdateUI); other actions are left
// alone. Windows call it whenever the classroom or a feature changes.
class OrluneToolbar : public QToolBar {
public:
    using QToolBar::QToolBar;

    void validateVisibleItems();
};

}  // namespace orlune
