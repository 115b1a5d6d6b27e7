#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "IDisplayLayout.h"

namespace orlune::test {

// Displays the test sets; Change() replaces them and reports one change per
// call, as the system does for every display it touches.
class CFakeDisplayLayout : public IDisplayLayout {
public:
    explicit CFakeDisplayLayout(std::vector<QRect> displays, QRect visible = QRect())
        : m_displays(std::move(displays)), m_visible(visible) {}

    std::vector<QRect> Displays() const override { return m_displays; }
    QRect PrimaryVisibleArea() const override {
        if (!m_visible.isEmpty() || m_displays.empty()) {
            return m_visible;
        }
        return m_displays.front();
    }
    void SetChangedCallback(std::function<void()> callback) override { m_changed = std::move(callback); }

    void Change(std::vector<QRect> displays) {
        m_displays = std::move(displays);
        if (m_changed) {
            m_changed();
        }
    }
    bool IsWatched() const { return static_cast<bool>(m_changed); }

private:
    std::vector<QRect> m_displays;
    QRect m_visible;
    std::function<void()> m_changed;
};

}  // namespace orlune::test
