#pragma once

#include <memory>

#include "ICursorBackend.h"
#include "IDisplayBackend.h"

namespace Platform {

// Which facility the display and cursor layers talk to: the X11 server named
// by DISPLAY unless a test or tool installed others. Installing an empty
// pointer goes back to X11 for that part.
std::shared_ptr<IDisplayBackend> GetDisplayBackend();
std::shared_ptr<ICursorBackend> GetCursorBackend();
void InstallBackends(std::shared_ptr<IDisplayBackend> display, std::shared_ptr<ICursorBackend> cursor);

}  // namespace Platform
