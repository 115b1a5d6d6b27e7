#pragma once

#include <QObject>

#include <memory>

class QWidget;

namespace orlune {

class CFrameExtentsWatch;

// A main window's first placement kept inside the available area of the
// screen it opens on: at its first show (the size it asks for may be larger
// than a small screen) and once more when the window manager has told the
// frame it draws round it (a title bar pushes the bottom out). Later moves
// and resizes are the user's. Main thread only; the window outlives it.
class CFirstPlacementFit : public QObject {
public:
    explicit CFirstPlacementFit(QWidget& window);
    ~CFirstPlacementFit() override;
    CFirstPlacementFit(const CFirstPlacementFit&) = delete;
    CFirstPlacementFit& operator=(const CFirstPlacementFit&) = delete;

    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    QWidget& m_window;
    bool m_bShown = false;
    bool m_bFramed = false;
    std::unique_ptr<CFrameExtentsWatch> m_upFrameWatch;
};

}  // namespace orlune
