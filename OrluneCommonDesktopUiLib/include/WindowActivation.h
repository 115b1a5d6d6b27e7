#pragma once

class QWidget;

namespace orlune {

// Raises a shown top-level window and asks the window manager to make it the
// active window (EWMH _NET_ACTIVE_WINDOW) as a request on the user's behalf,
// which a manager's focus-stealing prevention lets through even while the
// user works in another program. For what the user must see at once, not for
// ordinary windows. Falls back to Qt's own activation outside X11.
void RequestActivation(QWidget& window);

}  // namespace orlune
