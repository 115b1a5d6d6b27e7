#include "FrameExtentsWatch.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <X11/Xlib.h>
#include <xcb/xproto.h>

#include "QtX11Connection.h"

namespace orlune {

CFrameExtentsWatch::CFrameExtentsWatch(QWidget& window, std::function<void()> changed)
    : m_window(window), m_changed(std::move(changed)) {
    ::Display* pDisplay = QtXDisplay();
    if (pDisplay == nullptr) {
        return;
    }
    m_nExtentsAtom = XInternAtom(pDisplay, "_NET_FRAME_EXTENTS", False);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

CFrameExtentsWatch::~CFrameExtentsWatch() {
    if (m_nExtentsAtom != 0 && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool CFrameExtentsWatch::nativeEventFilter(const QByteArray& eventType, void* pMessage, qintptr*) {
    if (eventType != "xcb_generic_event_t" || pMessage == nullptr) {
        return false;
    }
    const auto* pEvent = static_cast<const xcb_generic_event_t*>(pMessage);
    if ((pEvent->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) {
        return false;
    }
    const auto* pProperty = static_cast<const xcb_property_notify_event_t*>(pMessage);
    // Not winId(): that would make a native window where there is none.
    const WId nWindow = m_window.internalWinId();
    if (nWindow == 0 || static_cast<WId>(pProperty->window) != nWindow || pProperty->atom != m_nExtentsAtom) {
        return false;
    }
    // Qt reads the new extents when it handles this event, after the filter.
    QTimer::singleShot(0, &m_context, [this] {
        if (m_changed) {
            m_changed();
        }
    });
    return false;
}

}  // namespace orlune
