#pragma once

#include <cstdint>
#include <vector>

namespace orlune {

// Keeps some of the application's own top-level windows where it put them,
// over everything else, against the other X clients of the session: any of
// them may unmap, move, resize or lower a window, or raise one of its own
// above it. Hold takes each window's screen and rectangle as the server has
// them then; Restore maps, moves and resizes back, and raises every held
// window of a screen where one of them was unmapped, moved or resized or
// another window sits above one of them. Works on the Qt application's X
// connection, so that its requests reach the server after the ones that made
// and placed the windows. Main thread only; does nothing off X11.
class CX11WindowKeeper {
public:
    // Which windows above a held one count as covering it.
    enum class Coverers {
        // Any other window, the application's own too.
        kAnyWindow,
        // Only the windows of other clients: the application's own windows
        // (an attention shield, say) are left above.
        kOtherClients,
    };

    struct HeldWindow {
        std::uint32_t window = 0;
        std::uint32_t root = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t border = 0;
    };

    explicit CX11WindowKeeper(Coverers coverers) : m_coverers(coverers) {}

    // The windows to keep, in the order to raise them (the first ends
    // lowest); windows the server does not know are left out.
    void Hold(const std::vector<std::uint32_t>& windows);
    void Clear() { m_vecHeld.clear(); }
    const std::vector<HeldWindow>& Held() const { return m_vecHeld; }

    // True when it changed anything.
    bool Restore();

    // The root of a window's screen, 0 when unknown.
    static std::uint32_t RootOf(std::uint32_t window);
    // Whether the application talks to an X server.
    static bool IsAvailable();

private:
    Coverers m_coverers;
    std::vector<HeldWindow> m_vecHeld;
};

}  // namespace orlune
