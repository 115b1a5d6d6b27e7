#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <functional>

class QWidget;

namespace orlune {

// Tells when the window manager has given a top-level window its frame, or
// changed it: X11 managers announce the frame they draw around a window in
// its _NET_FRAME_EXTENTS property a moment after the window shows, and Qt
// knows the window's frame geometry only from then on. The callback runs on
// the main thread on a later turn of the event loop, once Qt has read the new
// extents (QWindow::frameMargins). The window may get a new native window
// (Qt makes one when the flags change): the watch follows it.
//
// Outside X11 the callback is never called. Main thread only; the window
// outlives the watch.
class CFrameExtentsWatch : public QAbstractNativeEventFilter {
public:
    CFrameExtentsWatch(QWidget& window, std::function<void()> changed);
    ~CFrameExtentsWatch() override;
    CFrameExtentsWatch(const CFrameExtentsWatch&) = delete;
    CFrameExtentsWatch& operator=(const CFrameExtentsWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* pMessage, qintptr* pResult) override;

private:
    QWidget& m_window;
    std::function<void()> m_changed;
    unsigned long m_nExtentsAtom = 0;
    // Where the later turn is queued; gone with the watch.
    QObject m_context;
};

}  // namespace orlune
