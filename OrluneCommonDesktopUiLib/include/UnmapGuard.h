#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <functional>

class QWidget;

namespace orlune {

// Maps a top-level window again when another X client unmapped it while the
// application still shows it: a window kept over the pupil's screen must not
// be taken away by any program in the session. The guard acts only while
// keep() says the window should be up (not after the application hid or
// minimised it); the window is mapped and raised on a later turn of the event
// loop. Outside X11 it does nothing. Main thread only; the window outlives
// the guard.
class CUnmapGuard : public QAbstractNativeEventFilter {
public:
    CUnmapGuard(QWidget& window, std::function<bool()> keep);
    ~CUnmapGuard() override;
    CUnmapGuard(const CUnmapGuard&) = delete;
    CUnmapGuard& operator=(const CUnmapGuard&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* pMessage, qintptr* pResult) override;

private:
    QWidget& m_window;
    std::function<bool()> m_keep;
    bool m_bInstalled = false;
    // Where the later turn is queued; gone with the guard.
    QObject m_context;
};

}  // namespace orlune
