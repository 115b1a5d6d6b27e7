#pragma once

#include <QWidgetAction>

#include <functional>

namespace orlune {

// A toolbar action whose owner decides how it looks: UpdateUI hands the item
// to the owner's UpdateCommandUI, which sets its enabled state, check state,
// icon and texts. An item without an owner is left as it is. The toolbar
// shows it as a tool button, or as the item's own button when one is set
// (setDefaultWidget).
class OrluneToolbarItem : public QWidgetAction {
public:
    using UpdateCommandUI = std::function<void(OrluneToolbarItem&)>;

    explicit OrluneToolbarItem(QObject* pParent = nullptr) : QWidgetAction(pParent) {}
    explicit OrluneToolbarItem(const QString& strText, QObject* pParent = nullptr) : QWidgetAction(pParent) {
        setText(strText);
    }

    void setUpdateCommandUI(UpdateCommandUI update) { m_update = std::move(update); }
    void UpdateUI() {
        if (m_update)
            m_update(*this);
    }

private:
    UpdateCommandUI m_update;
};

}  // namespace orlune
