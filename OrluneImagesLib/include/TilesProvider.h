#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "IOrluneTile.h"
#include "OrluneImage.h"
#include "OrluneJpegHandle.h"
#include "OrluneTilesTypes.h"
#include "OrluneWorkerPool.h"
#include "PlatformTypes.h"
#include "ScreenGrabber.h"

// Cuts a picture into a grid of equal tiles and hands out, JPEG-encoded, the
// tiles that changed since it last handed them out. The grid's rows are
// searched by a team of Platform::System::GetMaxHWThreads() workers that
// lives as long as the provider (worker k takes rows k, k + H, ... with the
// k-th compressor); the caller is worker 0. Used by one thread at a time.
//
// Tiles come ordered by row, then column: JPEG OrluneTile objects with their
// grid position, the tile size and the picture's depth. The cache keeps the
// pixels last handed out for every cell (in one picture, so that unchanged
// lines compare in one go), so a cell comes again only when one of its bytes
// changed, after Reset or after the grid changed. A tile that could
// not be encoded is not handed out and its cell is forgotten, so that the
// next search tries it again. Pictures whose grid would exceed 127 columns or
// rows (the wire's signed 8-bit positions) are refused.
class CTilesProvider {
public:
    CTilesProvider(std::uint16_t tileWidth, std::uint16_t tileHeight, std::uint8_t quality);
    ~CTilesProvider();
    CTilesProvider(const CTilesProvider&) = delete;
    CTilesProvider& operator=(const CTilesProvider&) = delete;

    // Grabs m_vecSources (or the given displays) side by side and searches the
    // picture; nothing (cache untouched) when no display was grabbed.
    std::vector<std::shared_ptr<IOrluneTile>> GetChangedTiles();
    std::vector<std::shared_ptr<IOrluneTile>> GetChangedTilesInSources(const std::vector<Platform::DisplayId>& ids);
    // The search over any raw picture.
    std::vector<std::shared_ptr<IOrluneTile>> GetChangedTilesInImage(const OrluneImage& picture);
    // The search in one grid row, with the compressor of row mod H.
    std::vector<std::shared_ptr<IOrluneTile>> GetChangedTilesFromRow(const OrluneImage& picture, std::uint8_t row,
                                                                     std::uint8_t columns);
    // Forgets every cached tile; the next search hands out all of them.
    void Reset();
    // Geometry of the last grabbed picture.
    DemoFrameSize GetCaptureSize() const;

    // True after construction and after a search of a picture of another
    // width or height (the grid is then rebuilt); false after any other
    // search of a non-empty picture.
    bool m_bSizeChanged = true;
    // The displays that GetChangedTiles grabs; all active ones at first.
    std::vector<Platform::DisplayId> m_vecSources;

private:
    // Marks the cells of the row whose pixels differ from those handed out.
    void FindChangedCells(const OrluneImage& picture, std::uint32_t row, std::uint32_t columns,
                          std::vector<char>& changed) const;
    // Remembers the cell's pixels as handed out.
    void RememberCell(const OrluneImage& picture, std::uint32_t x, std::uint32_t y);

    std::uint16_t m_nTileWidth;
    std::uint16_t m_nTileHeight;
    std::uint8_t m_nQuality;
    // Per cell in row order: whether its handed-out pixels are in m_handedOut.
    std::vector<char> m_vecKnown;
    OrluneImage m_handedOut;
    OrluneImage m_picture;
    CScreenGrabber m_grabber;
    std::vector<orlune::JpegHandle> m_vecCompressors;
    std::unique_ptr<COrluneWorkerPool> m_spPool;
    std::uint32_t m_nColumns = 0;
    std::uint16_t m_nGridWidth = 0;
    std::uint16_t m_nGridHeight = 0;
    std::uint8_t m_nGridDepth = 0;
};
