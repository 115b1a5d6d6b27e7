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
    : m_nTileWidth(tileWidth), m_nTileHeight(tileHeight), m_nQuality(quality), m_picture(orlune::eImageRaw) {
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
        m_vecCache.size() != std::size_t{columns} * rows) {
        m_vecCache.assign(std::size_t{columns} * rows, nullptr);
        m_nColumns = columns;
        m_nGridWidth = picture.GetWidth();
        m_nGridHeight = picture.GetHeight();
        m_bSizeChanged = true;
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
    if (y >= picture.GetHeight() || std::size_t{row + 1u} * columns > m_vecCache.size() || columns != m_nColumns) {
        return tiles;
    }
    tjhandle compressor = m_vecCompressors[row % m_vecCompressors.size()].get();
    OrluneImage working(orlune::eImageRaw);
    for (std::uint32_t column = 0; column < columns; ++column) {
        const std::uint32_t x = column * m_nTileWidth;
        const std::size_t index = std::size_t{row} * columns + column;
        if (x >= picture.GetWidth() || CellUnchanged(picture, index, x, y)) {
            continue;
        }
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
            m_vecCache[index] = nullptr;
            continue;
        }
        tiles.push_back(std::make_shared<OrluneTile>(std::move(tile)));
        m_vecCache[index] = std::make_shared<OrluneImage>(std::move(working));
    }
    return tiles;
}

bool CTilesProvider::CellUnchanged(const OrluneImage& picture, std::size_t index, std::uint32_t x,
                                   std::uint32_t y) const {
    // Compared in place: the cached tile holds the cell's pixels followed by
    // zeros where the cell reaches past the picture, so only the part inside
    // the picture can differ.
    const std::shared_ptr<IOrluneImage>& cached = m_vecCache[index];
    if (!cached || cached->GetType() != orlune::eImageRaw || cached->GetWidth() != m_nTileWidth ||
        cached->GetHeight() != m_nTileHeight || cached->GetPixelDepth() != picture.GetPixelDepth()) {
        return false;
    }
    const std::size_t bpp = picture.GetPixelDepth() / 8u;
    const std::size_t tileStride = std::size_t{m_nTileWidth} * bpp;
    const std::shared_ptr<COrluneMemoryBuffer> buffer = cached->GetPixelData();
    if (!buffer || buffer->GetData() == nullptr || buffer->GetCapacity() < tileStride * m_nTileHeight) {
        return false;
    }
    const std::size_t pictureStride = std::size_t{picture.GetWidth()} * bpp;
    const std::size_t bytes = std::min<std::size_t>(m_nTileWidth, picture.GetWidth() - x) * bpp;
    const std::uint32_t rowsInside = std::min<std::uint32_t>(m_nTileHeight, picture.GetHeight() - y);
    const std::uint8_t* source = picture.GetPixelData()->GetData() + y * pictureStride + x * bpp;
    for (std::uint32_t r = 0; r < rowsInside; ++r) {
        if (std::memcmp(source + r * pictureStride, buffer->GetData() + r * tileStride, bytes) != 0) {
            return false;
        }
    }
    return true;
}

void CTilesProvider::Reset() {
    std::fill(m_vecCache.begin(), m_vecCache.end(), nullptr);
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
