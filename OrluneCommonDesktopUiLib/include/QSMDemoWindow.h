#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <memory>
#include <optional>

namespace orlune {

class CFrameExtentsWatch;
class CUnmapGuard;
class QSMDemoView;

// The top-level window that hosts one demo view, filling it. Every demo
// window shows on every workspace and, unless made otherwise, stays above
// ordinary windows. Style 0 is borderless and outside the window manager's
// control (override-redirect), as the covers and the full screen need; style
// 13 is a titled, resizable window with a minimise button and no close
// button. A cover window never takes the keyboard. A demo window is never
// closed by the window manager's close action: the demo ends only when its
// sender stops it.
//
// The content view is the demo view, shown; removing it hides the view (the
// window then shows black) and keeps it. Setting it back shows the window,
// out of the minimised state, raised and active, with the keyboard on the
// view. While the window is minimised its view is removed, and it comes back
// when the window does, however the state changed.
//
// latestRectRegularWindow is the last frame as a regular window; empty until
// the demo display stores one. Frames are client rectangles in global
// coordinates, origin top-left; the window manager's frame (title bar and
// borders) lies around them. Used on the main thread only.
class QSMDemoWindow : public QWidget {
public:
    // bKeptAbove false: an ordinary window, which other windows may cover
    // (for a window shown titled; covers and the full screen keep the
    // default).
    QSMDemoWindow(const QRect& contentRect, bool bCover, bool bKeptAbove = true);
    ~QSMDemoWindow() override;

    QSMDemoView* demoView() const { return m_pDemoView.get(); }
    // Takes the view, makes it the content view and shows the window.
    void setDemoView(std::unique_ptr<QSMDemoView> pView);
    // Destroys the view.
    void clearDemoView();

    void setContentView();
    void removeContentView();
    bool hasContentView() const { return m_bContentAttached; }

    // The styles a demo window takes: no decoration at all, or titled,
    // minimisable and resizable.
    static constexpr int kStyleBorderless = 0;
    static constexpr int kStyleTitled = 13;
    void setStyleMask(int nStyle);
    int styleMask() const { return m_nStyleMask; }
    bool isCover() const { return m_bCover; }

    QRect frame() const { return geometry(); }
    void setFrame(const QRect& rect);
    // Sets the frame of a titled window so that the window manager's whole
    // frame, title bar included, lies within the area (a display's visible
    // part): at once with the decorations known so far, and again once the
    // window manager has decorated the window, which it does a moment after
    // the window shows. A window too large for the area is made smaller, not
    // below its minimum size. The user's own moves afterwards are left alone.
    void placeRegular(const QRect& rect, const QRect& area);
    // The window manager's frame around the client rectangle; none until the
    // window is decorated.
    QMargins decorations() const;
    // The client rectangle nearest to rect, no smaller than minimum, whose
    // frame with these decorations lies within the area; where the area is
    // too small, the frame's left and top edges (the title bar) stay in it.
    static QRect KeptWithin(const QRect& rect, const QRect& area, const QMargins& decorations, const QSize& minimum);
    QRect latestRectRegularWindow() const { return m_rcLatestRegular; }
    void setLatestRectRegularWindow(const QRect& rect) { m_rcLatestRegular = rect; }

    void miniaturize();
    void deminiaturize();
    bool isMiniaturized() const { return (windowState() & Qt::WindowMinimized) != 0; }
    // Content view removed and the window hidden.
    void orderOut();

protected:
    void changeEvent(QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
    void moveEvent(QMoveEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private:
    void helpDeminiaturize();
    // Once decorated: the frame of the last placement brought inside its area.
    void keepFrameWithinArea();

    const bool m_bCover;
    const bool m_bKeptAbove;
    int m_nStyleMask = kStyleBorderless;
    bool m_bContentAttached = false;
    QRect m_rcLatestRegular;
    // The area of a placement still waiting for the window's decorations.
    std::optional<QRect> m_rcPlacementArea;
    std::unique_ptr<CFrameExtentsWatch> m_pExtentsWatch;
    // Covers and the borderless full screen stay up whatever other clients do.
    std::unique_ptr<CUnmapGuard> m_pUnmapGuard;
    // A child of the window, destroyed before the QWidget base.
    std::unique_ptr<QSMDemoView> m_pDemoView;
};

}  // namespace orlune
