#include "WindowActivation.h"

#include <QWidget>

#include <X11/Xlib.h>

#include "QtX11Connection.h"

namespace orlune {

namespace {

// The source indications of the request (EWMH): 2 is a pager, that is the
// user's own choice.
constexpr long kSourceUser = 2;

}  // namespace

void RequestActivation(QWidget& window) {
    window.raise();
    ::Display* pDisplay = QtXDisplay();
    if (pDisplay == nullptr) {
        window.activateWindow();
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<::Window>(window.winId());
    event.xclient.message_type = XInternAtom(pDisplay, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = kSourceUser;
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = None;
    XSendEvent(pDisplay, DefaultRootWindow(pDisplay), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(pDisplay);
}

}  // namespace orlune
