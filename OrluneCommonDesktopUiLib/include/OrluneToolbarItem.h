#pragma once

#include <QAction>

#include <functional>

namespace orlune {

// A toolbar action whose owner decides how it looks: UpdateUI hands the item
// to the owner's UpdateCommandUI, which sets its enabled state, check state,
// icon and texts. An item without an owner is left as it is.
class OrluneToolbarItem : public QAction {
public:
    using UpdateCommandUI = std::function<void(OrluneToolbarItem&)>;

    using QAction::QAction;

    void setUpdateCommandUI(UpdateCommandUI update) { m_update = std::move(update); }
    void UpdateUI() {
        if (m_update)
            m_update(*this);
    }

private:
    UpdateCommandUI m_update;
};

}  // namespace orlune
