#pragma once

#include <cstdint>

// Geometry of a picture sent as tiles: the captured size, its origin (always
// 0 here) and the size rounded up to whole tiles.
struct DemoFrameSize {
    std::uint32_t m_nWidth = 0;
    std::uint32_t m_nHeight = 0;
    std::uint32_t m_nOriginX = 0;
    std::uint32_t m_nOriginY = 0;
    std::uint32_t m_nTiledWidth = 0;
    std::uint32_t m_nTiledHeight = 0;
};

namespace orlune {

// Left, top, right, bottom. As the visible part of a received frame, a right
// equal to the left (or a bottom equal to the top) stands for the rest of the
// frame in that direction.
struct Rect {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;

    bool operator==(const Rect&) const = default;
};

}  // namespace orlune
