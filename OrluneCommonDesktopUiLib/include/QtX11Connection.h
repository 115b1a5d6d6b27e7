#pragma once

// The application's own connection to the X server, the one Qt opened, for
// code that speaks to the server beside Qt (window stacking, EWMH requests,
// native event filters).

struct _XDisplay;
struct xcb_connection_t;

namespace orlune {

// Qt's xcb connection; nullptr without a QGuiApplication or outside X11.
xcb_connection_t* QtXcbConnection();

// The same connection as an Xlib display; nullptr without a QGuiApplication
// or outside X11.
_XDisplay* QtXDisplay();

}  // namespace orlune
