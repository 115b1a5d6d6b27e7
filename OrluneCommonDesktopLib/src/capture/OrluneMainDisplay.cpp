#include "capture/OrluneMainDisplay.h"

#include <algorithm>
#include <vector>

#include "OrluneGuard.h"
#include "PlatformBackends.h"

namespace orlune {

ScreenRect ReadMainDisplayBounds() {
    return ORLUNE_GUARDED(ScreenRect{}, [] {
        std::vector<Platform::MonitorInfo> displays;
        const std::shared_ptr<Platform::IDisplayBackend> pBackend = Platform::GetDisplayBackend();
        if (!pBackend || !pBackend->ListDisplays(displays) || displays.empty()) {
            return ScreenRect{};
        }
        auto main = std::find_if(displays.begin(), displays.end(), [](const auto& d) { return d.primary; });
        if (main == displays.end()) {
            main = displays.begin();
        }
        const auto side = [](std::uint32_t n) {
            return static_cast<std::int32_t>(std::min<std::uint32_t>(n, CScreenTileGrid::kMaxSide));
        };
        return ScreenRect{main->x, main->y, side(main->width), side(main->height)};
    });
}

}  // namespace orlune
