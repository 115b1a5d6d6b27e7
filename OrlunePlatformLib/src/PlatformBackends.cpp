#include "PlatformBackends.h"

#include <mutex>

#include "CursorX11.h"
#include "DisplayX11.h"

namespace Platform {

namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<IDisplayBackend> display;
    std::shared_ptr<ICursorBackend> cursor;
    // The X11 backends are made once, when first needed, and kept: the
    // cursor's connection must live as long as a hide should last.
    std::shared_ptr<DisplayX11> x11Display;
    std::shared_ptr<CursorX11> x11Cursor;
};

Installed& GetInstalled() {
    static Installed installed;
    return installed;
}

}  // namespace

std::shared_ptr<IDisplayBackend> GetDisplayBackend() {
    Installed& installed = GetInstalled();
    std::lock_guard lock(installed.mutex);
    if (installed.display) {
        return installed.display;
    }
    if (!installed.x11Display) {
        installed.x11Display = std::make_shared<DisplayX11>();
    }
    return installed.x11Display;
}

std::shared_ptr<ICursorBackend> GetCursorBackend() {
    Installed& installed = GetInstalled();
    std::lock_guard lock(installed.mutex);
    if (installed.cursor) {
        return installed.cursor;
    }
    if (!installed.x11Cursor) {
        installed.x11Cursor = std::make_shared<CursorX11>();
    }
    return installed.x11Cursor;
}

void InstallBackends(std::shared_ptr<IDisplayBackend> display, std::shared_ptr<ICursorBackend> cursor) {
    Installed& installed = GetInstalled();
    std::lock_guard lock(installed.mutex);
    installed.display = std::move(display);
    installed.cursor = std::move(cursor);
}

}  // namespace Platform
