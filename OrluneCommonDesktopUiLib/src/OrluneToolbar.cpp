#include "OrluneToolbar.h"

#include "OrluneToolbarItem.h"

namespace orlune {

void OrluneToolbar::validateVisibleItems() {
    for (QAction* pAction : actions()) {
        auto* pItem = dynamic_cast<OrluneToolbarItem*>(pAction);
        if (pItem != nullptr && pItem->isVisible())
            pItem->UpdateUI();
    }
}

}  // namespace orlune
