#pragma once

#include <atomic>
#include <cstdint>

namespace Platform {

// The mouse cursor of this machine, through the installed cursor backend.
class Cursor {
public:
    // The position outputs when the cursor is not on the display asked for.
    static constexpr std::uint16_t kNotOnDisplay = 0xFFE2;

    // Does nothing (true) when the cursor already has that visibility;
    // otherwise shows or hides it and remembers the new state, or keeps the
    // old one (false) when the platform refused, so that the next call tries
    // again.
    static bool Show(bool show);
    static bool ShowNative(bool show);
    // The cursor's position relative to the origin of the display at that
    // index, or kNotOnDisplay in both outputs when the cursor lies outside it
    // (also for an index beyond the displays). False only when the position
    // cannot be read.
    static bool GetPosition(std::uint16_t& x, std::uint16_t& y, std::uint8_t displayIndex);

    // The visibility that Show last set; true at start.
    static std::atomic<bool> m_bIsShowing;
};

}  // namespace Platform
