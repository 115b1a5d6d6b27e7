#include "capture/CScreenTileGrid.h"

#include <algorithm>
#include <cstring>

namespace orlune {

namespace {

std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
    std::int64_t quotient = value / divisor;
    if (value % divisor != 0 && value < 0) {
        --quotient;
    }
    return quotient;
}

std::int64_t CeilDiv(std::int64_t value, std::int64_t divisor) {
    return -FloorDiv(-value, divisor);
}

std::int32_t TilesFor(std::uint32_t side) {
    const std::uint32_t bounded = std::min(side, CScreenTileGrid::kMaxSide);
    return static_cast<std::int32_t>(CeilDiv(bounded, CScreenTileGrid::kTileSize));
}

}  // namespace

CScreenTileGrid::CScreenTileGrid(std::uint32_t pixelWidth, std::uint32_t pixelHeight)
    : m_nColumns(TilesFor(pixelWidth)), m_nRows(TilesFor(pixelHeight)) {
    m_vecTiles.assign(static_cast<std::size_t>(m_nColumns) * static_cast<std::size_t>(m_nRows), 0);
}

void CScreenTileGrid::MarkDirty(const std::vector<ScreenRect>& rects,
                                const std::function<void(const ScreenRect&)>& report) {
    for (const ScreenRect& rect : rects) {
        if (rect.width <= 0 || rect.height <= 0) {
            continue;
        }
        // 64-bit: x + width may pass the 32-bit range.
        const std::int64_t firstRow = std::max<std::int64_t>(FloorDiv(rect.y, kTileSize), 0);
        const std::int64_t lastRow =
            std::min<std::int64_t>(CeilDiv(std::int64_t{rect.y} + rect.height, kTileSize) - 1, m_nRows - 1);
        const std::int64_t firstColumn = std::max<std::int64_t>(FloorDiv(rect.x, kTileSize), 0);
        const std::int64_t lastColumn =
            std::min<std::int64_t>(CeilDiv(std::int64_t{rect.x} + rect.width, kTileSize) - 1, m_nColumns - 1);
        for (std::int64_t row = firstRow; row <= lastRow; ++row) {
            for (std::int64_t column = firstColumn; column <= lastColumn; ++column) {
                std::uint8_t& mark = m_vecTiles[static_cast<std::size_t>(row * m_nColumns + column)];
                if (mark != 0) {
                    continue;
                }
                mark = 1;
                if (report) {
                    report(ScreenRect{static_cast<std::int32_t>(column * kTileSize),
                                      static_cast<std::int32_t>(row * kTileSize), kTileSize, kTileSize});
                }
            }
        }
    }
    if (!m_vecTiles.empty()) {
        std::memset(m_vecTiles.data(), 0, m_vecTiles.size());
    }
}

}  // namespace orlune
