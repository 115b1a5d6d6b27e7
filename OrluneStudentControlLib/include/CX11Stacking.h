#pragma once

#include <cstdint>

namespace orlune {

// Restacks the application's own top-level windows among the other X
// clients' windows, on the Qt application's X connection, so that the
// requests reach the server after the ones that made and mapped the
// window. Main thread only; does nothing off X11 (offscreen tests).
class CX11Stacking {
public:
    // window directly above sibling (both children of the root).
    static void PlaceAbove(std::uint32_t window, std::uint32_t sibling);
    // window directly below sibling.
    static void PlaceBelow(std::uint32_t window, std::uint32_t sibling);
    // window above every other child of the root.
    static void Raise(std::uint32_t window);
    // Whether the application talks to an X server.
    static bool IsAvailable();
};

}  // namespace orlune
