#pragma once

#include <cstdint>
#include <vector>

namespace orlune {

// Restacks the application's own top-level windows among the other X
// clients' windows, on the Qt application's X connection, so that the
// requests reach the server after the ones that made and mapped the
// window. It also knows the shields of the attention screen while they are
// up: they stay above everything, and a cover that asks to be above all
// goes just below the lowest of them. Main thread only; does nothing off
// X11 (offscreen tests).
class CX11Stacking {
public:
    // window directly above sibling (both children of the root).
    static void PlaceAbove(std::uint32_t window, std::uint32_t sibling);
    // window directly below sibling.
    static void PlaceBelow(std::uint32_t window, std::uint32_t sibling);
    // window above every other child of the root.
    static void Raise(std::uint32_t window);
    // Above everything, or just below the lowest shield of its screen
    // while shields are up.
    static void PlaceAboveAll(std::uint32_t window);
    // The shield that a window "above all" sits just below (0 when no
    // shield is up on the window's screen).
    static std::uint32_t LowestShieldFor(std::uint32_t window);

    // Maps window again when another client unmapped it; true when it did.
    // The application's own windows stay mapped while they are in use, so
    // one found unmapped was taken away behind the application's back.
    static bool MapIfHidden(std::uint32_t window);

    // The shields now up, in the order to raise them (the first ends
    // lowest), each kept on the rectangle it has now; empty once they are
    // down.
    static void SetShields(const std::vector<std::uint32_t>& shields);
    // When another client unmapped, moved or resized a shield, or another
    // window sits above a shield of its screen, puts the shield back on its
    // rectangle and maps and raises every shield of that screen again; true
    // when it did.
    static bool RaiseShieldsIfCovered();

    // Whether the application talks to an X server.
    static bool IsAvailable();
};

}  // namespace orlune
