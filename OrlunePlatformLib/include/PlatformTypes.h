#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "IOrluneImage.h"

namespace Platform {

// The platform's stable identifier of one display.
using DisplayId = std::uint32_t;

// Bounds of a display in the global pixel space shared by all displays and
// the cursor.
struct Rect16 {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
};

// One slot per requested display; an empty slot is a display that could not
// be captured.
using ImageList = std::vector<std::unique_ptr<IOrluneImage>>;

// An active display as a backend reports it.
struct MonitorInfo {
    DisplayId id = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool primary = false;
};

// A captured picture lent by a backend for the length of one call: 32-bit
// pixels stored blue, green, red and a fourth byte of no meaning, rows of
// bytesPerLine bytes (at least width x 4).
struct NativeFrame {
    const std::uint8_t* data = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t bytesPerLine = 0;
};

}  // namespace Platform
