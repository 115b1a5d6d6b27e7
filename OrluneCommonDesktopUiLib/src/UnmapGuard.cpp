#include "UnmapGuard.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <X11/Xlib.h>
#include <xcb/xproto.h>

#include "QtX11Connection.h"

namespace orlune {

CUnmapGuard::CUnmapGuard(QWidget& window, std::function<bool()> keep) : m_window(window), m_keep(std::move(keep)) {
    if (QtXDisplay() == nullptr) {
        return;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_bInstalled = true;
}

CUnmapGuard::~CUnmapGuard() {
    if (m_bInstalled && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool CUnmapGuard::nativeEventFilter(const QByteArray& eventType, void* pMessage, qintptr*) {
    if (eventType != "xcb_generic_event_t" || pMessage == nullptr) {
        return false;
    }
    const auto* pEvent = static_cast<const xcb_generic_event_t*>(pMessage);
    if ((pEvent->response_type & 0x7F) != XCB_UNMAP_NOTIFY) {
        return false;
    }
    const auto* pUnmap = static_cast<const xcb_unmap_notify_event_t*>(pMessage);
    // Not winId(): that would make a native window where there is none.
    const WId nWindow = m_window.internalWinId();
    if (nWindow == 0 || static_cast<WId>(pUnmap->window) != nWindow || !m_keep || !m_keep()) {
        return false;
    }
    QTimer::singleShot(0, &m_context, [this, nWindow] {
        ::Display* pDisplay = QtXDisplay();
        if (pDisplay == nullptr || m_window.internalWinId() != nWindow || !m_keep()) {
            return;
        }
        XMapRaised(pDisplay, static_cast<::Window>(nWindow));
        XFlush(pDisplay);
    });
    return false;
}

}  // namespace orlune
