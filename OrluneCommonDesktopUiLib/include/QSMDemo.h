#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "queue/QSMFeature.h"

class IOrluneImage;
class QTimer;

namespace orlune {

class CX11StackingWatch;
class CX11WindowKeeper;
class IDisplayLayout;
class QSMDemoWindow;

// Shows a stream of demo frames: one window on the first display (full
// screen, a regular window or minimised, by the display option) and a black
// cover on every other display, so nothing else on the computer stays
// visible. A display with the same rectangle as the first one, or as a
// display already covered, mirrors it and gets no cover.
//
// States as every feature: start builds the windows and reaches 2; stop
// removes them and reaches 0 (both steps on the main thread). While running,
// display changes restart a quiet time (kDemoReconfigureQuiet); when it
// ends the covers are built again (the main window stays and gets its
// decorations again).
//
// Display options: 0 full screen, 1 regular window, 2 minimised; any other
// value gives a titled window and leaves full screen. At window creation 3
// gives the main window the first display's whole rectangle and 4 enters full
// screen before the decorations apply (which leave it again). A change while
// stopped only sets the option for the next start.
//
// While running, the full-screen window and the covers stay where they were
// put and over every other client's window: one that another program
// unmaps, moves, resizes, lowers or covers is put back on its display and
// on top (the application's own windows, an attention shield say, may stay
// above).
//
// A regular window opens 800 x 600, centred on the first display, above
// ordinary windows, with the frame the student last gave it in this process
// instead when there is one (kept at each stop); either way the window
// manager's whole frame, title bar included, stays on the first display's
// visible area. A window placed at an origin of its own (the teacher's
// showcase) always opens there at 800 x 600.
//
// Every step writes its "DEMO: ..." trace line to the system log. Everything
// but start, stop and getState is called on the main thread. One instance per
// process (sharedInstance); tests make their own with a display layout of
// their own.
class QSMDemo : public QSMFeature {
public:
    static constexpr int kMainWindow = 1;
    static constexpr int kCoverWindow = 0;

    static std::shared_ptr<QSMDemo> sharedInstance();

    // Without a layout, the application's screens are used (the layout is
    // made on the main thread at the first start).
    explicit QSMDemo(std::shared_ptr<IDisplayLayout> pLayout = nullptr);
    ~QSMDemo() override;

    std::int64_t startDemoOption() const { return m_nStartDemoOption.load(); }
    void setStartDemoOption(std::int64_t nOption) { m_nStartDemoOption.store(nOption); }
    const QString& wndTitle() const { return m_strWndTitle; }
    // Also retitles the main window while one is shown.
    void setWndTitle(const QString& title);
    // Whether the main window stays above ordinary windows (the default),
    // and where its regular frame first opens: its top-left corner at the
    // origin, kept inside the display, instead of centred. Both apply to the
    // windows of the next start.
    bool wndKeptAbove() const { return m_bWndKeptAbove; }
    void setWndKeptAbove(bool bKeptAbove) { m_bWndKeptAbove = bKeptAbove; }
    void setWndOrigin(std::optional<QPoint> origin) { m_wndOrigin = origin; }
    double wndWidth() const { return m_dWndWidth; }
    double wndHeight() const { return m_dWndHeight; }
    void setWndSize(double dWidth, double dHeight);
    double wndMinWidth() const { return m_dWndMinWidth; }
    double wndMinHeight() const { return m_dWndMinHeight; }
    bool showMouseCursor() const { return m_bShowMouseCursor.load(); }
    void setShowMouseCursor(bool bShow) { m_bShowMouseCursor.store(bShow); }
    bool fullScreen() const { return m_bFullScreen; }
    const QColor& messageBackgroundColor() const { return m_messageBackgroundColor; }
    const QColor& messageForegroundColor() const { return m_messageForegroundColor; }
    const QString& messageFullScreenMode() const { return m_strMessageFullScreenMode; }

    // Decorations for the option first, then the option stored.
    void setDemoWindowProperty(std::int64_t nOption);
    void setFullScreen(bool bFullScreen);
    // To the main view; dropped without one.
    void updateImage(const std::shared_ptr<IOrluneImage>& pImage);
    void updateMousePosition(int x, int y);
    bool isStopped() const { return getState() == 0; }
    void reconfigureDisplays();

    // The windows while running (for the application's queries and tests).
    QSMDemoWindow* mainDemoWindow() const { return m_pMainDemoWindow.get(); }
    std::vector<const QSMDemoWindow*> blankWindows() const;

protected:
    void initDefaultSettings() override;
    void doStart() override;
    void doStop() override;

private:
    void createAllWindows();
    std::unique_ptr<QSMDemoWindow> createWindowOfType(int nType, const QRect& rcDisplay);
    void setDemoWindowDecorations(std::int64_t nOption);
    // A regular window's first frame in the area: the kept frame, centred,
    // or at the origin.
    QRect firstRegularFrame(const QRect& rcArea) const;
    // Keeps the main window's last regular frame for the next start.
    void keepRegularFrame();
    void setFullScreenOf(QSMDemoWindow* pWindow, bool bFullScreen);
    void removeAllWindows();
    void removeCoverWindows();
    void removeWindow(QSMDemoWindow* pWindow);
    void OnDisplaysChanged();
    // The windows to keep in place are the ones shown now without a title:
    // the full screen and the covers.
    void holdWindows();
    void keepWindowsInPlace();

    std::shared_ptr<IDisplayLayout> m_pLayout;

    std::atomic<std::int64_t> m_nStartDemoOption{0};
    QString m_strWndTitle;
    bool m_bWndKeptAbove = true;
    std::optional<QPoint> m_wndOrigin;
    double m_dWndWidth = 800.0;
    double m_dWndHeight = 600.0;
    double m_dWndMinWidth = 160.0;
    double m_dWndMinHeight = 120.0;
    std::atomic<bool> m_bShowMouseCursor{false};
    bool m_bFullScreen = false;
    QColor m_messageBackgroundColor = Qt::white;
    QColor m_messageForegroundColor = Qt::black;
    QString m_strMessageFullScreenMode;

    std::unique_ptr<QSMDemoWindow> m_pMainDemoWindow;
    // The main window's last regular frame at the end of an earlier start.
    std::optional<QRect> m_rcKeptRegular;
    std::vector<std::unique_ptr<QSMDemoWindow>> m_vecBlankWindows;
    // Exists while running; its end means the displays have settled.
    std::unique_ptr<QTimer> m_pQuietTimer;
    std::unique_ptr<CX11WindowKeeper> m_pKeeper;
    std::unique_ptr<CX11StackingWatch> m_pWatch;
};

}  // namespace orlune
