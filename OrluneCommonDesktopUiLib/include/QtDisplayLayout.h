#pragma once

#include <QObject>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

#include "IDisplayLayout.h"

class QScreen;

namespace orlune {

// The display layout of the running Qt application: QGuiApplication's
// screens, the primary one first. Screens added, removed or moved, and a new
// primary screen, count as changes. Made and used on the main thread, after
// the QGuiApplication.
class CQtDisplayLayout : public IDisplayLayout {
public:
    CQtDisplayLayout();
    ~CQtDisplayLayout() override;
    CQtDisplayLayout(const CQtDisplayLayout&) = delete;
    CQtDisplayLayout& operator=(const CQtDisplayLayout&) = delete;

    std::vector<QRect> Displays() const override;
    QRect PrimaryVisibleArea() const override;
    void SetChangedCallback(std::function<void()> callback) override;

private:
    void WatchScreen(QScreen* pScreen);
    void NotifyChanged();

    // Owns the signal connections: they end with it.
    std::unique_ptr<QObject> m_pContext;
    std::function<void()> m_changed;
};

}  // namespace orlune
