#include "FirstPlacementFit.h"

#include <QEvent>
#include <QWidget>

#include "FrameExtentsWatch.h"
#include "WindowPlacement.h"

namespace orlune {

CFirstPlacementFit::CFirstPlacementFit(QWidget& window) : QObject(&window), m_window(window) {
    m_window.installEventFilter(this);
}

CFirstPlacementFit::~CFirstPlacementFit() = default;

bool CFirstPlacementFit::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pWatched != &m_window || pEvent->type() != QEvent::Show || m_bShown)
        return false;
    m_bShown = true;
    FitWindowIntoScreen(m_window);
    m_upFrameWatch = std::make_unique<CFrameExtentsWatch>(m_window, [this] {
        if (m_bFramed)
            return;
        m_bFramed = true;
        FitWindowIntoScreen(m_window);
    });
    return false;
}

}  // namespace orlune
