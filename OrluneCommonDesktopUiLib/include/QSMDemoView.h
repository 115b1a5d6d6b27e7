#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <mutex>

#include "DemoFrameScaler.h"

class IOrluneImage;
class QLabel;
class QPainter;
class QTimer;

namespace orlune {

// Draws one demo frame at a time: the frame scaled to fit the view with its
// aspect kept (smooth filter) and black bars around it, the sender's cursor
// on top at its own pixel size, clipped to the frame, and for two seconds a
// hint text after entering full screen in display mode 4.
//
// Frames are 32-bit raw pixels (blue, green, red, alpha; rows from the top,
// no gap). A frame is drawn straight from the image's buffer, which the view
// keeps alive while it shows the frame; the sender must not change an image
// after handing it over. A frame that is not raw, not 32 bits deep, has a
// side of 0 or a buffer shorter than its pixels is dropped with a WARNING
// and the previous frame stays.
//
// Full screen: the window holding the view takes the screen's rectangle
// (and leaves the minimised state); leaving full screen does nothing to the
// window, whose owner decides its next frame. Every key is swallowed; Escape
// leaves full screen unless the display mode is 0.
//
// Used on the main thread only; the frame lock guards the frame and its size
// between taking a frame and drawing it.
class QSMDemoView : public QWidget {
public:
    explicit QSMDemoView(const QRect& frame = QRect(), QWidget* pParent = nullptr);
    ~QSMDemoView() override;

    // An empty pointer changes nothing.
    void updateImage(const std::shared_ptr<IOrluneImage>& pImage);
    // Takes the arrow picture for the cursor and redraws.
    void setMouseCursor();
    // Position in frame pixels, origin top-left; redraws only the old and the
    // new cursor rectangles.
    void setMouseCursorPosition(int x, int y);
    int mouseCursorX() const { return m_nMouseCursorX; }
    int mouseCursorY() const { return m_nMouseCursorY; }
    void setShowMouseCursor(bool bShow);
    bool showMouseCursor() const { return m_bShowMouseCursor; }
    bool hasCursorImage() const;
    void setDemoMode(std::int64_t nMode) { m_nDemoMode = nMode; }
    std::int64_t demoMode() const { return m_nDemoMode; }
    void setMessageBackgroundColor(const QColor& color) { m_messageBackgroundColor = color; }
    void setMessageForegroundColor(const QColor& color) { m_messageForegroundColor = color; }
    void setMessageFullScreenMode(const QString& text) { m_strMessageFullScreenMode = text; }
    const QColor& messageForegroundColor() const { return m_messageForegroundColor; }

    // Forgets the frame and the cursor picture.
    void freeResources();
    bool hasFrame() const;
    // Pixel size of the frame now shown; 0 x 0 before the first one.
    QSizeF sourceSize() const;

    // Recomputes where the frame is drawn; unchanged while the source has a
    // side of 0.
    void computeImageBounds();
    QRectF imageBounds() const { return m_rcImage; }
    // The fitting rule: the smaller of the two axis scales, rounded to single
    // precision, centred in the view's bounds; previous when the source has a
    // side of 0.
    static QRectF FitImage(const QSizeF& source, const QRectF& bounds, const QRectF& previous);

    void showTextOnScreen(const QString& text);
    void hideTextOnScreen();
    // The hint label while it is shown, else null (for tests).
    const QLabel* hintLabel() const { return m_pHint.get(); }

    // The window takes screenRect (an empty rectangle leaves its frame).
    bool enterFullScreenMode(const QRect& screenRect);
    void exitFullScreenMode();
    bool windowInFullScreen() const { return m_bWindowInFullScreen; }
    // What Escape does.
    void cancelOperation();
    // The window is raised and activated and the view takes the keyboard.
    void viewDidMoveToWindow();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void keyReleaseEvent(QKeyEvent* pEvent) override;

private:
    // Where the cursor is drawn in view coordinates, before clipping.
    QRectF CursorRect() const;
    // The current frame fitted into the view and the bars beside it; false
    // (nothing drawn) when it covers no pixel or cannot be scaled. Called with
    // the frame's lock held.
    bool drawFrame(QPainter& painter);

    mutable std::mutex m_lockFrame;
    QImage m_frame;
    QSizeF m_sizeSource;
    QImage m_cursor;
    QRectF m_rcImage;
    // The frame scaled to the pixels it covers, made once per frame and size
    // (a paint for the cursor alone reuses it); only the painting thread
    // touches it and its scaler.
    CDemoFrameScaler m_scaler;
    QImage m_scaled;
    bool m_bScaledStale = true;

    bool m_bWindowInFullScreen = false;
    bool m_bShowMouseCursor = true;
    int m_nMouseCursorX = 0;
    int m_nMouseCursorY = 0;
    std::int64_t m_nDemoMode = 0;
    QColor m_messageBackgroundColor = Qt::transparent;
    QColor m_messageForegroundColor = Qt::red;
    QString m_strMessageFullScreenMode;
    // The screen of the last full-screen entry: the hint text centres on it.
    QRect m_rcScreen;

    // Children of the view, destroyed before the QWidget base.
    std::unique_ptr<QLabel> m_pHint;
    std::unique_ptr<QTimer> m_pHintTimer;
};

}  // namespace orlune
