#include "QSMDemoWindow.h"

#include <QCloseEvent>
#include <QEvent>
#include <QPalette>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>

#include "AllWorkspacesHint.h"
#include "FrameExtentsWatch.h"
#include "QSMDemoView.h"
#include "UnmapGuard.h"

namespace orlune {

namespace {

Qt::WindowFlags FlagsFor(int nStyle, bool bCover, bool bKeptAbove) {
    // The same in both styles: X11 managers lose a window whose
    // stays-on-top hint changes along with its style.
    Qt::WindowFlags flags = bKeptAbove ? Qt::Window | Qt::WindowStaysOnTopHint : Qt::Window;
    if (nStyle == QSMDemoWindow::kStyleBorderless) {
        // Covers and the full screen are not the window manager's to move,
        // decorate or hide behind a panel.
        flags |= Qt::FramelessWindowHint | Qt::BypassWindowManagerHint;
    } else {
        // Titled, minimisable and resizable, without a close button (and
        // without the close function in the window manager hints).
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint;
    }
    if (bCover) {
        flags |= Qt::WindowDoesNotAcceptFocus;
    }
    return flags;
}

}  // namespace

QSMDemoWindow::QSMDemoWindow(const QRect& contentRect, bool bCover, bool bKeptAbove)
    : QWidget(nullptr), m_bCover(bCover), m_bKeptAbove(bKeptAbove) {
    setWindowFlags(FlagsFor(m_nStyleMask, m_bCover, m_bKeptAbove));
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    setGeometry(contentRect);
    ShowOnAllWorkspaces(*this);
    if (!m_bCover) {
        m_pExtentsWatch = std::make_unique<CFrameExtentsWatch>(*this, [this] { keepFrameWithinArea(); });
    }
    // A titled window is the window manager's to minimise; the others are
    // unmapped only by the application itself (hidden or minimised first).
    m_pUnmapGuard = std::make_unique<CUnmapGuard>(
        *this, [this] { return isVisible() && !isMiniaturized() && (m_bCover || m_nStyleMask == kStyleBorderless); });
}

QSMDemoWindow::~QSMDemoWindow() = default;

void QSMDemoWindow::setDemoView(std::unique_ptr<QSMDemoView> pView) {
    m_pDemoView = std::move(pView);
    if (m_pDemoView) {
        m_pDemoView->setParent(this);
        m_pDemoView->setGeometry(rect());
        setContentView();
    } else {
        m_bContentAttached = false;
    }
}

void QSMDemoWindow::clearDemoView() {
    m_bContentAttached = false;
    m_pDemoView.reset();
}

void QSMDemoWindow::setContentView() {
    if (!m_pDemoView) {
        return;
    }
    m_bContentAttached = true;
    m_pDemoView->setGeometry(rect());
    m_pDemoView->show();
    if (isMiniaturized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    show();
    if (!m_bCover) {
        m_pDemoView->viewDidMoveToWindow();
    } else {
        raise();
    }
}

void QSMDemoWindow::removeContentView() {
    m_bContentAttached = false;
    if (m_pDemoView) {
        m_pDemoView->hide();
    }
}

void QSMDemoWindow::setStyleMask(int nStyle) {
    if (nStyle == m_nStyleMask) {
        return;
    }
    m_nStyleMask = nStyle;
    const bool bVisible = isVisible();
    const QRect frameBefore = geometry();
    // Qt hides a window whose flags change; it comes back as it was.
    setWindowFlags(FlagsFor(m_nStyleMask, m_bCover, m_bKeptAbove));
    setGeometry(frameBefore);
    ShowOnAllWorkspaces(*this);
    if (bVisible) {
        show();
    }
}

void QSMDemoWindow::setFrame(const QRect& rect) {
    setGeometry(rect);
    update();
}

void QSMDemoWindow::placeRegular(const QRect& rect, const QRect& area) {
    if (area.isEmpty()) {
        m_rcPlacementArea.reset();
        setFrame(rect);
        return;
    }
    m_rcPlacementArea = area;
    setFrame(KeptWithin(rect, area, decorations(), minimumSize()));
    keepFrameWithinArea();
}

QMargins QSMDemoWindow::decorations() const {
    const QWindow* pWindow = windowHandle();
    return pWindow != nullptr && testAttribute(Qt::WA_WState_Created) ? pWindow->frameMargins() : QMargins();
}

QRect QSMDemoWindow::KeptWithin(const QRect& rect, const QRect& area, const QMargins& decorations,
                                const QSize& minimum) {
    const int nRoomWidth = area.width() - decorations.left() - decorations.right();
    const int nRoomHeight = area.height() - decorations.top() - decorations.bottom();
    QRect kept = rect;
    kept.setWidth(std::max(minimum.width(), std::min(rect.width(), nRoomWidth)));
    kept.setHeight(std::max(minimum.height(), std::min(rect.height(), nRoomHeight)));
    // Right and bottom edges first, so that the title bar wins where the
    // area is too small for the whole frame.
    kept.moveRight(std::min(kept.right(), area.right() - decorations.right()));
    kept.moveBottom(std::min(kept.bottom(), area.bottom() - decorations.bottom()));
    kept.moveLeft(std::max(kept.left(), area.left() + decorations.left()));
    kept.moveTop(std::max(kept.top(), area.top() + decorations.top()));
    return kept;
}

void QSMDemoWindow::keepFrameWithinArea() {
    if (!m_rcPlacementArea || m_nStyleMask != kStyleTitled || !isVisible() || isMiniaturized()) {
        return;
    }
    const QMargins frameMargins = decorations();
    if (frameMargins.isNull()) {
        // Not decorated yet.
        return;
    }
    const QRect area = *m_rcPlacementArea;
    m_rcPlacementArea.reset();
    const QRect kept = KeptWithin(geometry(), area, frameMargins, minimumSize());
    if (kept != geometry()) {
        setFrame(kept);
    }
}

void QSMDemoWindow::miniaturize() {
    removeContentView();
    showMinimized();
}

void QSMDemoWindow::deminiaturize() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    helpDeminiaturize();
}

void QSMDemoWindow::orderOut() {
    removeContentView();
    hide();
}

void QSMDemoWindow::helpDeminiaturize() {
    setContentView();
}

void QSMDemoWindow::changeEvent(QEvent* pEvent) {
    if (pEvent->type() == QEvent::WindowStateChange) {
        const auto* pChange = static_cast<QWindowStateChangeEvent*>(pEvent);
        const bool bWasMinimised = (pChange->oldState() & Qt::WindowMinimized) != 0;
        if (isMiniaturized() && !bWasMinimised) {
            // Minimised by the user or the window manager: nothing to draw.
            removeContentView();
        } else if (!isMiniaturized() && bWasMinimised && m_pDemoView && !m_bContentAttached && isVisible()) {
            helpDeminiaturize();
        }
    }
    QWidget::changeEvent(pEvent);
}

void QSMDemoWindow::closeEvent(QCloseEvent* pEvent) {
    // Some window managers offer "close" whatever the hints say. Closed here,
    // the window would be gone while both sides still run the demo.
    pEvent->ignore();
}

void QSMDemoWindow::moveEvent(QMoveEvent* pEvent) {
    QWidget::moveEvent(pEvent);
    keepFrameWithinArea();
}

void QSMDemoWindow::resizeEvent(QResizeEvent* pEvent) {
    if (m_pDemoView) {
        m_pDemoView->setGeometry(rect());
    }
    QWidget::resizeEvent(pEvent);
    keepFrameWithinArea();
}

void QSMDemoWindow::showEvent(QShowEvent* pEvent) {
    QWidget::showEvent(pEvent);
    keepFrameWithinArea();
}

}  // namespace orlune
