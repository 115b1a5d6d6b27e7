#include "CursorCommon.h"

#include "DisplayCommon.h"
#include "PlatformBackends.h"

namespace Platform {

std::atomic<bool> Cursor::m_bIsShowing{true};

bool Cursor::Show(bool show) {
    if (show == m_bIsShowing.load()) {
        return true;
    }
    if (!ShowNative(show)) {
        return false;
    }
    m_bIsShowing.store(show);
    return true;
}

bool Cursor::ShowNative(bool show) {
    const std::shared_ptr<ICursorBackend> backend = GetCursorBackend();
    return backend && backend->ShowPointer(show);
}

bool Cursor::GetPosition(std::uint16_t& x, std::uint16_t& y, std::uint8_t displayIndex) {
    x = kNotOnDisplay;
    y = kNotOnDisplay;
    const std::shared_ptr<ICursorBackend> backend = GetCursorBackend();
    std::int32_t pointerX = 0;
    std::int32_t pointerY = 0;
    if (!backend || !backend->GetPointer(pointerX, pointerY)) {
        return false;
    }
    const std::vector<Rect16> frames = Display::GetAvailableSourcesFrames();
    if (displayIndex >= frames.size()) {
        return true;
    }
    const Rect16& frame = frames[displayIndex];
    // Half-open: the first column right of a display belongs to the next one.
    const std::int32_t dx = pointerX - frame.x;
    const std::int32_t dy = pointerY - frame.y;
    if (dx >= 0 && dy >= 0 && dx < frame.width && dy < frame.height) {
        x = static_cast<std::uint16_t>(dx);
        y = static_cast<std::uint16_t>(dy);
    }
    return true;
}

}  // namespace Platform
