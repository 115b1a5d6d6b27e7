#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "OrluneCommonDesktopLimits.h"

namespace orlune {

// A rectangle in pixels of one display, origin at its top left.
struct ScreenRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const ScreenRect&) const = default;
};

// The 64 x 64-pixel tiles of one display and which of them an update
// touched. MarkDirty reports each tile that the update's rectangles touch
// exactly once (64 x 64 at its grid position, in the order first touched)
// and leaves every mark clear again on return. Parts of a rectangle outside
// the grid (a negative origin, past the edge, a grid made for an earlier
// resolution) are ignored; empty rectangles touch nothing. Not thread-safe:
// the owner serialises the calls.
class CScreenTileGrid {
public:
    static constexpr std::int32_t kTileSize = 64;
    // Wider or higher displays than this are cut to it; no X server makes them.
    static constexpr std::uint32_t kMaxSide = orlune::limits::kCaptureSide;

    CScreenTileGrid(std::uint32_t pixelWidth, std::uint32_t pixelHeight);

    std::int32_t GetColumns() const { return m_nColumns; }
    std::int32_t GetRows() const { return m_nRows; }

    void MarkDirty(const std::vector<ScreenRect>& rects, const std::function<void(const ScreenRect&)>& report);

private:
    std::int32_t m_nColumns = 0;
    std::int32_t m_nRows = 0;
    // 1 = reported in the current update; all 0 between updates.
    std::vector<std::uint8_t> m_vecTiles;
};

}  // namespace orlune
