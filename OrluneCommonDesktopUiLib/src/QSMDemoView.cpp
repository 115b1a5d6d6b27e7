#include "QSMDemoView.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <string>

#include "DemoArrowCursor.h"
#include "IOrluneImage.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneMemoryBuffer.h"

namespace orlune {

namespace {

constexpr int kHintMillis = 2000;
constexpr double kHintMaxWidth = 700.0;
constexpr double kHintHeight = 70.0;
constexpr int kHintPointSize = 40;

// What keeps a frame's pixels alive while a QImage draws from them: the image
// and its buffer (the image could be given another buffer later).
struct FrameHold {
    std::shared_ptr<IOrluneImage> pImage;
    std::shared_ptr<COrluneMemoryBuffer> pBuffer;
};

void ReleaseFrame(void* pInfo) {
    std::unique_ptr<FrameHold> pHold(static_cast<FrameHold*>(pInfo));
}

// The frame as a QImage over its own buffer, or a null image (and a WARNING)
// when the image does not hold what it claims.
QImage WrapFrame(const std::shared_ptr<IOrluneImage>& pImage) {
    const std::uint32_t width = pImage->GetWidth();
    const std::uint32_t height = pImage->GetHeight();
    const std::uint32_t depth = pImage->GetPixelDepth();
    std::shared_ptr<COrluneMemoryBuffer> pBuffer = pImage->GetPixelData();
    const std::uint64_t needed = std::uint64_t{width} * height * 4u;
    const std::uint64_t capacity = pBuffer ? pBuffer->GetCapacity() : 0u;
    const bool bUsable = pImage->GetType() == eImageRaw && depth == 32 && width != 0 && height != 0 && pBuffer &&
                         pBuffer->GetData() != nullptr && capacity >= needed;
    if (!bUsable) {
        LogWarning("QSMDemoView::updateImage - frame dropped: type " + std::to_string(pImage->GetType()) + ", " +
                   std::to_string(width) + " x " + std::to_string(height) + ", depth " + std::to_string(depth) +
                   ", buffer of " + std::to_string(capacity) + " bytes.");
        return QImage();
    }
    auto pHold = std::make_unique<FrameHold>(FrameHold{pImage, pBuffer});
    // Format_RGB32 is blue, green, red, alpha in memory on this platform, so
    // the frame is drawn without a copy.
    QImage frame(static_cast<const uchar*>(pBuffer->GetData()), static_cast<int>(width), static_cast<int>(height),
                 static_cast<qsizetype>(width) * 4, QImage::Format_RGB32, &ReleaseFrame, pHold.get());
    if (!frame.isNull()) {
        // From here the image's cleanup hook owns the hold.
        pHold.release();
    }
    return frame;
}

// The sender's pointer position (in source pixels) in view coordinates; the
// source size must not be empty.
QPointF CursorOrigin(const QRectF& rcImage, const QSizeF& source, int x, int y) {
    return QPointF(rcImage.x() + x * rcImage.width() / source.width(),
                   rcImage.y() + y * rcImage.height() / source.height());
}

// The whole pixels the fitted frame covers: its edges rounded to the nearest
// pixel boundary.
QRect CoveredPixels(const QRectF& rcImage) {
    const QPoint topLeft(qRound(rcImage.left()), qRound(rcImage.top()));
    const QPoint end(qRound(rcImage.right()), qRound(rcImage.bottom()));
    return QRect(topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y()));
}

}  // namespace

QSMDemoView::QSMDemoView(const QRect& frame, QWidget* pParent) : QWidget(pParent) {
    setGeometry(frame);
    // The view paints every pixel itself: nothing behind it is drawn.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

QSMDemoView::~QSMDemoView() = default;

void QSMDemoView::updateImage(const std::shared_ptr<IOrluneImage>& pImage) {
    ORLUNE_GUARDED_VOID([&] {
        if (!pImage) {
            return;
        }
        QImage frame = WrapFrame(pImage);
        if (frame.isNull()) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_lockFrame);
            m_frame = std::move(frame);
            m_bScaledStale = true;
            m_sizeSource = QSizeF(m_frame.width(), m_frame.height());
        }
        if (m_bShowMouseCursor && !hasCursorImage()) {
            setMouseCursor();
        }
        update();
    });
}

void QSMDemoView::setMouseCursor() {
    {
        std::lock_guard<std::mutex> lock(m_lockFrame);
        m_cursor = DemoArrowCursor();
    }
    update();
}

bool QSMDemoView::hasCursorImage() const {
    std::lock_guard<std::mutex> lock(m_lockFrame);
    return !m_cursor.isNull();
}

void QSMDemoView::setMouseCursorPosition(int x, int y) {
    const QRectF before = CursorRect();
    m_nMouseCursorX = x;
    m_nMouseCursorY = y;
    const QRectF after = CursorRect();
    // Fractional edges of the scaled frame touch one more pixel.
    update(before.toAlignedRect().adjusted(-1, -1, 1, 1));
    update(after.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void QSMDemoView::setShowMouseCursor(bool bShow) {
    m_bShowMouseCursor = bShow;
    update();
}

void QSMDemoView::freeResources() {
    {
        std::lock_guard<std::mutex> lock(m_lockFrame);
        m_frame = QImage();
        m_scaled = QImage();
        m_bScaledStale = true;
        m_cursor = QImage();
    }
    update();
}

bool QSMDemoView::hasFrame() const {
    std::lock_guard<std::mutex> lock(m_lockFrame);
    return !m_frame.isNull();
}

QSizeF QSMDemoView::sourceSize() const {
    std::lock_guard<std::mutex> lock(m_lockFrame);
    return m_sizeSource;
}

QRectF QSMDemoView::FitImage(const QSizeF& source, const QRectF& bounds, const QRectF& previous) {
    if (source.width() <= 0.0 || source.height() <= 0.0) {
        return previous;
    }
    const float scale =
        static_cast<float>(std::min(bounds.width() / source.width(), bounds.height() / source.height()));
    const double drawnWidth = source.width() * scale;
    const double drawnHeight = source.height() * scale;
    return QRectF(bounds.x() + (bounds.width() - drawnWidth) / 2.0, bounds.y() + (bounds.height() - drawnHeight) / 2.0,
                  drawnWidth, drawnHeight);
}

void QSMDemoView::computeImageBounds() {
    m_rcImage = FitImage(sourceSize(), QRectF(rect()), m_rcImage);
}

QRectF QSMDemoView::CursorRect() const {
    const QSizeF source = sourceSize();
    if (source.width() <= 0.0 || source.height() <= 0.0) {
        return QRectF();
    }
    return QRectF(CursorOrigin(m_rcImage, source, m_nMouseCursorX, m_nMouseCursorY), QSizeF(DemoArrowCursor().size()));
}

bool QSMDemoView::drawFrame(QPainter& painter) {
    const QRect pixels = CoveredPixels(m_rcImage);
    if (pixels.isEmpty()) {
        return false;
    }
    if (!qFuzzyCompare(devicePixelRatioF(), 1.0)) {
        // The view's pixels are not the device's: the painter scales.
        painter.fillRect(rect(), Qt::black);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(m_rcImage, m_frame, QRectF(m_frame.rect()));
        return true;
    }
    if (pixels.size() != m_frame.size() && (m_bScaledStale || m_scaled.size() != pixels.size())) {
        if (!m_scaler.Scale(m_frame, pixels.size(), m_scaled)) {
            return false;
        }
        m_bScaledStale = false;
    }
    // Black only where the frame leaves the view uncovered; the frame itself
    // is copied pixel for pixel.
    for (const QRect& bar : QRegion(rect()).subtracted(QRegion(pixels))) {
        painter.fillRect(bar, Qt::black);
    }
    painter.drawImage(pixels.topLeft(), pixels.size() == m_frame.size() ? m_frame : m_scaled);
    return true;
}

void QSMDemoView::paintEvent(QPaintEvent* /*pEvent*/) {
    ORLUNE_GUARDED_VOID([&] {
        QPainter painter(this);
        computeImageBounds();
        std::lock_guard<std::mutex> lock(m_lockFrame);
        if (m_frame.isNull() || !drawFrame(painter)) {
            painter.fillRect(rect(), Qt::black);
            return;
        }
        if (m_bShowMouseCursor && !m_cursor.isNull() && m_sizeSource.width() > 0.0 && m_sizeSource.height() > 0.0) {
            painter.setClipRect(m_rcImage);
            // Unscaled: the cursor keeps its pixel size whatever the frame's scale.
            painter.drawImage(CursorOrigin(m_rcImage, m_sizeSource, m_nMouseCursorX, m_nMouseCursorY), m_cursor);
        }
    });
}

void QSMDemoView::keyPressEvent(QKeyEvent* pEvent) {
    if (pEvent->key() == Qt::Key_Escape) {
        cancelOperation();
    }
    // Keys stop here: nothing behind the demo hears them.
    pEvent->accept();
}

void QSMDemoView::keyReleaseEvent(QKeyEvent* pEvent) {
    pEvent->accept();
}

void QSMDemoView::showTextOnScreen(const QString& text) {
    hideTextOnScreen();
    QRect screen = m_rcScreen;
    if (screen.isEmpty()) {
        QScreen* pPrimary = QGuiApplication::primaryScreen();
        screen = pPrimary != nullptr ? pPrimary->geometry() : QRect();
    }
    const double width = std::min(kHintMaxWidth, 0.75 * screen.width());
    const QRectF area((screen.width() - width) / 2.0, (screen.height() - kHintHeight) / 2.0, width, kHintHeight);

    m_pHint = std::make_unique<QLabel>(text, this);
    m_pHint->setGeometry(area.toRect());
    m_pHint->setAlignment(Qt::AlignCenter);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(kHintPointSize);
    m_pHint->setFont(font);
    QPalette palette = m_pHint->palette();
    palette.setColor(QPalette::WindowText, m_messageForegroundColor);
    palette.setColor(QPalette::Window, QColor(255, 255, 255, 178));
    m_pHint->setPalette(palette);
    m_pHint->setAutoFillBackground(true);
    m_pHint->show();

    if (!m_pHintTimer) {
        m_pHintTimer = std::make_unique<QTimer>();
        m_pHintTimer->setSingleShot(true);
        QObject::connect(m_pHintTimer.get(), &QTimer::timeout, this, [this] { hideTextOnScreen(); });
    }
    m_pHintTimer->start(kHintMillis);
}

void QSMDemoView::hideTextOnScreen() {
    if (m_pHintTimer) {
        m_pHintTimer->stop();
    }
    if (m_pHint) {
        m_pHint.reset();
        update();
    }
}

bool QSMDemoView::enterFullScreenMode(const QRect& screenRect) {
    QWidget* pWindow = window();
    if (!screenRect.isEmpty()) {
        m_rcScreen = screenRect;
        if (pWindow->windowState() & Qt::WindowMinimized) {
            pWindow->setWindowState(pWindow->windowState() & ~Qt::WindowMinimized);
        }
        pWindow->setGeometry(screenRect);
        pWindow->update();
    }
    m_bWindowInFullScreen = true;
    if (m_nDemoMode == 4) {
        showTextOnScreen(m_strMessageFullScreenMode);
    }
    return true;
}

void QSMDemoView::exitFullScreenMode() {
    m_bWindowInFullScreen = false;
    hideTextOnScreen();
}

void QSMDemoView::cancelOperation() {
    if (m_nDemoMode != 0) {
        exitFullScreenMode();
    }
}

void QSMDemoView::viewDidMoveToWindow() {
    QWidget* pWindow = window();
    pWindow->raise();
    pWindow->activateWindow();
    setFocus(Qt::OtherFocusReason);
}

}  // namespace orlune
