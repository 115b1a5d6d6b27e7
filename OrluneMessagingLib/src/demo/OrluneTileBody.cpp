#include "OrluneTileBody.h"

#include <cstdint>

#include "IOrluneTile.h"
#include "OrluneBaseStorage.h"
#include "OrluneFieldIO.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneTraceText.h"

namespace {

// Picture coordinates are 16-bit. A tile is placed at column x width and
// row x height, so its far edge must stay within them; a negative grid
// position would place it before the picture's first pixel.
constexpr std::uint32_t kMaxPictureSide = 0xFFFF;

bool LiesInsidePicture(std::int8_t row, std::int8_t col, std::uint16_t width, std::uint16_t height) {
    if (row < 0 || col < 0) {
        return false;
    }
    const std::uint32_t right = (static_cast<std::uint32_t>(col) + 1) * width;
    const std::uint32_t bottom = (static_cast<std::uint32_t>(row) + 1) * height;
    return right <= kMaxPictureSide && bottom <= kMaxPictureSide;
}

}  // namespace

namespace orlune {

bool SaveTileBody(COrluneBaseStorage& storage, const IOrluneTile& tile) {
    bool result = storage.WriteItem(tile.GetGridRow());
    result &= storage.WriteItem(tile.GetGridCol());
    result &= storage.WriteItem(tile.GetWidth());
    result &= storage.WriteItem(tile.GetHeight());
    result &= storage.WriteItem(tile.GetPixelDepth());
    const std::shared_ptr<COrluneMemoryBuffer> pixels = tile.GetPixelData();
    result &= WriteBlock(storage, pixels.get());
    return result;
}

bool LoadTileBody(COrluneBaseStorage& storage, IOrluneTile& tile) {
    // Every value reaches the tile, read or not.
    std::int8_t row = 0;
    bool result = storage.ReadItem(row);
    tile.SetGridRow(row);
    std::int8_t col = 0;
    result &= storage.ReadItem(col);
    tile.SetGridCol(col);
    std::uint16_t width = 0;
    result &= storage.ReadItem(width);
    tile.SetWidth(width);
    std::uint16_t height = 0;
    result &= storage.ReadItem(height);
    tile.SetHeight(height);
    // Read as a signed byte; only the byte matters.
    std::int8_t depth = 0;
    result &= storage.ReadItem(depth);
    tile.SetPixelDepth(static_cast<std::uint8_t>(depth));
    result &= LiesInsidePicture(row, col, width, height);

    std::uint32_t size = 0;
    result &= storage.ReadItem(size);
    if (size == 0) {
        return result;
    }
    const std::uint8_t* bytes = nullptr;
    if (!storage.ReadBytes(&bytes, size) || bytes == nullptr) {
        return false;
    }
    result &= tile.SetPixelData(bytes, size);
    return result;
}

void TraceTileBody(std::string& text, const IOrluneTile& tile) {
    AppendTraceLine(text, "m_spTile->GetGridRow()",
                    TraceRawByte(static_cast<std::uint8_t>(tile.GetGridRow())));
    AppendTraceLine(text, "m_spTile->GetGridCol()",
                    TraceRawByte(static_cast<std::uint8_t>(tile.GetGridCol())));
    AppendTraceLine(text, "m_spTile->GetWidth()", tile.GetWidth());
    AppendTraceLine(text, "m_spTile->GetHeight()", tile.GetHeight());
    AppendTraceLine(text, "m_spTile->GetPixelDepth()", TraceRawByte(tile.GetPixelDepth()));
    const std::shared_ptr<COrluneMemoryBuffer> pixels = tile.GetPixelData();
    AppendTraceLine(text, "m_DataSize", pixels ? pixels->GetLength() : 0u);
}

}  // namespace orlune
