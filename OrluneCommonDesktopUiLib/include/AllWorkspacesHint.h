#pragma once

class QWidget;

namespace orlune {

// Asks the window manager to show a top-level window on every workspace
// (EWMH: desktop 0xFFFFFFFF and the sticky state), so it never has to be
// brought to the one in use. Call it after the window's native window exists
// and before it is shown; Qt may make a new native window when the flags
// change, so call it again then.
// Does nothing outside X11.
void ShowOnAllWorkspaces(QWidget& window);

}  // namespace orlune
