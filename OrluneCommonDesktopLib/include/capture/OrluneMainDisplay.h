#pragma once

#include "capture/CScreenTileGrid.h"

namespace orlune {

// The main display's bounds in the global pixel space (the primary display,
// else the first one the display layer lists); empty without displays.
ScreenRect ReadMainDisplayBounds();

}  // namespace orlune
