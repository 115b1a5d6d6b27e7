#include "TilesProvider.h"

#include <algorithm>
#include <cstring>

#include "DisplayCommon.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneTile.h"
#include "SystemCommon.h"

namespace {

// Tile positions travel as signed 8-bit grid values.
constexpr std::uint32_t kMaxGridCells = 127;

std::uint32_t CeilDiv(std::uint32_t value, std::uint32_t divisor) {
    return (value + divisor - 1) / divisor;
}

}  // namespace

CTilesProvider::CTilesProvider(std::uint16_t tileWidth, std::uint16_t tileHeight, std::uint8_t quality)
    : m_nTileWidth(tileWidth),
      m_nTileHeight(tileHeight),
      m_nQuality(quality),
      m_handedOut(orlune::eImageRaw),
      m_picture(orlune::eImageRaw) {
    const unsigned workers = Platform::System::GetMaxHWThreads();
    for (unsigned i = 0; i < workers; ++i) {
        m_vecCompressors.push_back(orlune::MakeJpegCompressor());
        if (!m_vecCompressors.back()) {
            orlune::LogError("CTilesProvider::CTilesProvider - no JPEG compressor.");
        }
    }
    m_spPool = std::make_unique<COrluneWorkerPool>(workers);
    m_vecSources = Platform::Display(0).GetAvailableSourceIDs();
}

CTilesProvider::~CTilesProvider() = default;

std::vector<std::shared_ptr<IOrluneTile>> CTilesProvider::GetChangedTiles() {
    return GetChangedTilesInSources(m_vecSources);
}

std::vector<std::shared_ptr<IOrluneTile>> CTilesProvider::GetChangedTilesInSources(
    const std::vector<Platform::DisplayId>& ids) {
    if (m_grabber.CaptureAtDefaultSize(ids, m_picture) == 0) {
        return {};
    }
    return GetChangedTilesInImage(m_picture);
}

std::vector<std::shared_ptr<IOrluneTile>> CTilesProvider::GetChangedTilesInImage(const OrluneImage& picture) {
    using Tiles = std::vector<std::shared_ptr<IOrluneTile>>;
    if (m_nTileWidth == 0 || m_nTileHeight == 0 || picture.GetWidth() == 0 || picture.GetHeight() == 0) {
        return {};
    }
    const std::uint32_t columns = CeilDiv(picture.GetWidth(), m_nTileWidth);
    const std::uint32_t rows = CeilDiv(picture.GetHeight(), m_nTileHeight);
    if (columns > kMaxGridCells || rows > kMaxGridCells || picture.GetType() != orlune::eImageRaw ||
        !picture.HoldsPixels()) {
        orlune::LogError("CTilesProvider::GetChangedTilesInImage - the picture cannot be cut into tiles.");
        return {};
    }
    m_bSizeChanged = false;
    // Any change of width or height is a new geometry for the receivers,
    // even when the number of cells stays (a rotated display, a width that
    // rounds up to as many tiles).
    if (picture.GetWidth() != m_nGridWidth || picture.GetHeight() != m_nGridHeight ||
        picture.GetPixelDepth() != m_nGridDepth || m_vecKnown.size() != std::size_t{columns} * rows) {
        m_vecKnown.assign(std::size_t{columns} * rows, 0);
        m_handedOut =
            OrluneImage::CreateRawImage(picture.GetWidth(), picture.GetHeight(), picture.GetPixelDepth(), false);
        m_nColumns = columns;
        m_nGridWidth = picture.GetWidth();
        m_nGridHeight = picture.GetHeight();
        m_nGridDepth = picture.GetPixelDepth();
        m_bSizeChanged = true;
        if (m_handedOut.IsEmpty()) {
            // Without room to remember the cells the search cannot run;
            // the next one tries again.
            m_vecKnown.clear();
            m_nGridWidth = 0;
            return {};
        }
    }
    return ORLUNE_GUARDED(Tiles{}, [&] {
        std::vector<Tiles> perRow(rows);
        const unsigned workers = m_spPool->GetWorkers();
        m_spPool->Run([&](unsigned worker) {
            for (std::uint32_t row = worker; row < rows; row += workers) {
                perRow[row] =
                    GetChangedTilesFromRow(picture, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(columns));
            }
        });
        Tiles result;
        for (Tiles& tiles : perRow) {
            std::move(tiles.begin(), tiles.end(), std::back_inserter(result));
        }
        return result;
    });
}

std::vector<std::shared_ptr<IOrluneTile>> CTilesProvider::GetChangedTilesFromRow(const OrluneImage& picture,
                                                                                 std::uint8_t row,
                                                                                 std::uint8_t columns) {
    std::vector<std::shared_ptr<IOrluneTile>> tiles;
    const std::uint32_t y = std::uint32_t{row} * m_nTileHeight;
    if (y >= picture.GetHeight() || columns != m_nColumns || picture.GetWidth() != m_nGridWidth ||
        picture.GetHeight() != m_nGridHeight || picture.GetPixelDepth() != m_nGridDepth ||
        std::size_t{row + 1u} * columns > m_vecKnown.size()) {
        return tiles;
    }
    std::vector<char> changed;
    FindChangedCells(picture, row, columns, changed);
    tjhandle compressor = m_vecCompressors[row % m_vecCompressors.size()].get();
    OrluneImage working(orlune::eImageRaw);
    for (std::uint32_t column = 0; column < columns; ++column) {
        if (!changed[column]) {
            continue;
        }
        const std::uint32_t x = column * m_nTileWidth;
        const std::size_t index = std::size_t{row} * columns + column;
        // Parts of the cell beyond the picture are zero bytes.
        if (!picture.GetCroppedImage(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), m_nTileWidth,
                                     m_nTileHeight, working) ||
            working.IsEmpty()) {
            continue;
        }
        OrluneTile tile(orlune::eImageJpeg);
        tile.SetGridRow(static_cast<std::int8_t>(row));
        tile.SetGridCol(static_cast<std::int8_t>(column));
        if (!working.GetAsJpeg(compressor, m_nQuality, tile)) {
            // Not handed out, so not remembered as handed out either.
            m_vecKnown[index] = 0;
            continue;
        }
        tiles.push_back(std::make_shared<OrluneTile>(std::move(tile)));
        RememberCell(picture, x, y);
        m_vecKnown[index] = 1;
    }
    return tiles;
}

void CTilesProvider::FindChangedCells(const OrluneImage& picture, std::uint32_t row, std::uint32_t columns,
                                      std::vector<char>& changed) const {
    changed.assign(columns, 0);
    std::uint32_t pending = 0;
    for (std::uint32_t column = 0; column < columns; ++column) {
        changed[column] = m_vecKnown[std::size_t{row} * columns + column] ? 0 : 1;
        pending += changed[column] ? 0 : 1;
    }
    const std::size_t bpp = picture.GetPixelDepth() / 8u;
    const std::size_t stride = std::size_t{picture.GetWidth()} * bpp;
    const std::size_t cellBytes = std::size_t{m_nTileWidth} * bpp;
    const std::uint32_t top = row * m_nTileHeight;
    const std::uint32_t bottom = std::min<std::uint32_t>(picture.GetHeight(), top + m_nTileHeight);
    const std::uint8_t* now = picture.GetPixelData()->GetData();
    const std::uint8_t* before = m_handedOut.GetPixelData()->GetData();
    // Whole lines first: on a still screen that is one comparison per line.
    for (std::uint32_t line = top; line < bottom && pending != 0; ++line) {
        const std::size_t offset = line * stride;
        if (std::memcmp(now + offset, before + offset, stride) == 0) {
            continue;
        }
        for (std::uint32_t column = 0; column < columns; ++column) {
            if (changed[column]) {
                continue;
            }
            const std::size_t start = offset + column * cellBytes;
            const std::size_t bytes = std::min(cellBytes, offset + stride - start);
            if (std::memcmp(now + start, before + start, bytes) != 0) {
                changed[column] = 1;
                --pending;
            }
        }
    }
}

void CTilesProvider::RememberCell(const OrluneImage& picture, std::uint32_t x, std::uint32_t y) {
    const std::size_t bpp = picture.GetPixelDepth() / 8u;
    const std::size_t stride = std::size_t{picture.GetWidth()} * bpp;
    const std::size_t bytes = std::min<std::size_t>(m_nTileWidth, picture.GetWidth() - x) * bpp;
    const std::uint32_t bottom = std::min<std::uint32_t>(picture.GetHeight(), y + m_nTileHeight);
    for (std::uint32_t line = y; line < bottom; ++line) {
        const std::size_t offset = line * stride + x * bpp;
        std::memcpy(m_handedOut.GetPixelData()->GetData() + offset, picture.GetPixelData()->GetData() + offset, bytes);
    }
}

void CTilesProvider::Reset() {
    std::fill(m_vecKnown.begin(), m_vecKnown.end(), 0);
}

DemoFrameSize CTilesProvider::GetCaptureSize() const {
    DemoFrameSize size;
    size.m_nWidth = m_picture.GetWidth();
    size.m_nHeight = m_picture.GetHeight();
    if (m_nTileWidth != 0 && m_nTileHeight != 0) {
        size.m_nTiledWidth = m_nTileWidth * CeilDiv(size.m_nWidth, m_nTileWidth);
        size.m_nTiledHeight = m_nTileHeight * CeilDiv(size.m_nHeight, m_nTileHeight);
    }
    return size;
}
