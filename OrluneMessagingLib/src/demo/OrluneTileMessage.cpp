#include "OrluneTileMessage.h"

#include <cstdint>

#include "OrluneBaseStorage.h"
#include "OrluneFieldIO.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneMessagingLimits.h"
#include "OrluneTile.h"
#include "OrluneTraceText.h"

namespace {

// A tile is placed at column x width and row x height, so its far edge must
// stay within a picture's side; a negative grid position would place it
// before the picture's first pixel.
bool LiesInsidePicture(std::int8_t row, std::int8_t col, std::uint16_t width, std::uint16_t height) {
    if (row < 0 || col < 0) {
        return false;
    }
    const std::uint32_t right = (static_cast<std::uint32_t>(col) + 1) * width;
    const std::uint32_t bottom = (static_cast<std::uint32_t>(row) + 1) * height;
    return right <= orlune::limits::kPictureSide && bottom <= orlune::limits::kPictureSide;
}

}  // namespace

COrluneTileMessage::COrluneTileMessage(orlune::MessageType type) : COrluneMessageBase(type, 1) {}

bool COrluneTileMessage::Save(COrluneBaseStorage& storage) const {
    if (!m_spTile || !COrluneMessageBase::Save(storage)) {
        return false;
    }
    const IOrluneTile& tile = *m_spTile;
    bool result = storage.WriteItem(tile.GetGridRow());
    result &= storage.WriteItem(tile.GetGridCol());
    result &= storage.WriteItem(tile.GetWidth());
    result &= storage.WriteItem(tile.GetHeight());
    result &= storage.WriteItem(tile.GetPixelDepth());
    const std::shared_ptr<COrluneMemoryBuffer> pixels = tile.GetPixelData();
    result &= orlune::WriteBlock(storage, pixels.get());
    return result;
}

bool COrluneTileMessage::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    m_spTile = orlune::CreateOrluneTile(orlune::eImageJpeg);
    if (m_nMsgVersion == 0) {
        return true;
    }
    IOrluneTile& tile = *m_spTile;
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

void COrluneTileMessage::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    if (!m_spTile) {
        return;
    }
    const IOrluneTile& tile = *m_spTile;
    orlune::AppendTraceLine(text, "m_spTile->GetGridRow()",
                            orlune::TraceRawByte(static_cast<std::uint8_t>(tile.GetGridRow())));
    orlune::AppendTraceLine(text, "m_spTile->GetGridCol()",
                            orlune::TraceRawByte(static_cast<std::uint8_t>(tile.GetGridCol())));
    orlune::AppendTraceLine(text, "m_spTile->GetWidth()", tile.GetWidth());
    orlune::AppendTraceLine(text, "m_spTile->GetHeight()", tile.GetHeight());
    orlune::AppendTraceLine(text, "m_spTile->GetPixelDepth()", orlune::TraceRawByte(tile.GetPixelDepth()));
    const std::shared_ptr<COrluneMemoryBuffer> pixels = tile.GetPixelData();
    orlune::AppendTraceLine(text, "m_DataSize", pixels ? pixels->GetLength() : 0u);
}

void COrluneTileMessage::SetTile(const std::shared_ptr<IOrluneTile>& tile) {
    m_spTile = tile;
}
