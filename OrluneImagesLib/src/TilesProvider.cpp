#include "TilesProvider.h"

#include <algorithm>
#include <cstring>

#include "DisplayCommon.h"
#include "OrluneGuard.h"
#include "OrluneImagesLimits.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneTile.h"
#include "SystemCommon.h"

namespace {

// How long the team looks out for the encode round after copying a frame:
// between the two the caller only lists the changed cells.
constexpr std::chrono::microseconds kEncodeFollows{300};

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
    const unsigned long streamBytes = tjBufSize(tileWidth, tileHeight, TJSAMP_444);
    m_vecWorkers.resize(workers);
    for (Worker& worker : m_vecWorkers) {
        worker.compressor = orlune::MakeJpegCompressor();
        if (!worker.compressor) {
            orlune::LogError("CTilesProvider::CTilesProvider - no JPEG compressor.");
        }
        worker.packed.resize(std::size_t{tileWidth} * tileHeight * 4);
        worker.stream.resize(streamBytes == static_cast<unsigned long>(-1) ? 0 : streamBytes);
    }
    m_spPool = std::make_unique<COrluneWorkerPool>(workers);
    m_encodeJob = [this](unsigned worker) { EncodeBand(worker); };
    m_copyJob = [this](unsigned) { CopyBand(); };
    m_grabber.SetLineSpreader(
        [this](std::uint32_t lines, const Platform::Display::LineCopy& copy) { SpreadLines(lines, copy); });
    m_vecSources = Platform::Display(0).GetAvailableSourceIDs();
}

CTilesProvider::~CTilesProvider() = default;

std::vector<std::shared_ptr<IOrluneTile>> CTilesProvider::GetChangedTiles() {
    return GetChangedTilesInSources(m_vecSources);
}

std::vector<std::shared_ptr<IOrluneTile>> CTilesProvider::GetChangedTilesInSources(
    const std::vector<Platform::DisplayId>& ids) {
    // Set again by the copy when the team compares on the way.
    m_bCompareInCopy = false;
    if (m_grabber.CaptureAtDefaultSize(ids, m_picture) == 0) {
        return {};
    }
    return Search(m_picture, false);
}

std::vector<std::shared_ptr<IOrluneTile>> CTilesProvider::GetChangedTilesInImage(const OrluneImage& picture) {
    return Search(picture, &picture != &m_picture);
}

bool CTilesProvider::FitsGrid(std::uint32_t width, std::uint32_t height, std::uint16_t tileWidth,
                              std::uint16_t tileHeight) {
    return tileWidth != 0 && tileHeight != 0 && CeilDiv(width, tileWidth) <= orlune::limits::kTileGridCells &&
           CeilDiv(height, tileHeight) <= orlune::limits::kTileGridCells;
}

std::vector<std::shared_ptr<IOrluneTile>> CTilesProvider::Search(const OrluneImage& picture, bool rememberByCopy) {
    using Tiles = std::vector<std::shared_ptr<IOrluneTile>>;
    if (m_nTileWidth == 0 || m_nTileHeight == 0 || picture.GetWidth() == 0 || picture.GetHeight() == 0) {
        return {};
    }
    const std::uint32_t columns = CeilDiv(picture.GetWidth(), m_nTileWidth);
    const std::uint32_t rows = CeilDiv(picture.GetHeight(), m_nTileHeight);
    if (!FitsGrid(picture.GetWidth(), picture.GetHeight(), m_nTileWidth, m_nTileHeight) ||
        picture.GetType() != orlune::eImageRaw || !picture.HoldsPixels()) {
        // Asked again at every frame while the screen stays that large.
        ORLUNE_LOG_LIMITED(orlune::eError,
                           "CTilesProvider::GetChangedTilesInImage - the picture cannot be cut into tiles.");
        return {};
    }
    m_bSizeChanged = false;
    const std::size_t cells = std::size_t{columns} * rows;
    // Any change of width or height is a new geometry for the receivers,
    // even when the number of cells stays (a rotated display, a width that
    // rounds up to as many tiles).
    if (picture.GetWidth() != m_nGridWidth || picture.GetHeight() != m_nGridHeight ||
        picture.GetPixelDepth() != m_nGridDepth || m_vecKnown.size() != cells) {
        m_vecKnown.assign(cells, 0);
        m_vecChanged.assign(cells, 0);
        m_vecChangedCells.clear();
        m_vecChangedCells.reserve(cells);
        m_vecEncoded.assign(cells, nullptr);
        m_vecTiles.assign(cells, nullptr);
        m_vecSpareTiles.assign(cells, nullptr);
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
        m_pSearched = &picture;
        m_bRememberByCopy = rememberByCopy;
        // A picture the team copied was compared on the way; any other is
        // compared here, at memory speed on one thread.
        if (&picture != &m_picture || !m_bCompareInCopy) {
            for (std::uint32_t row = 0; row < rows; ++row) {
                FindChangedCells(picture, row, columns, m_vecChanged.data() + std::size_t{row} * columns);
            }
        }
        m_vecChangedCells.clear();
        for (std::uint32_t cell = 0; cell < cells; ++cell) {
            if (m_vecChanged[cell]) {
                m_vecChangedCells.push_back(cell);
            }
        }
        Tiles result;
        if (!m_vecChangedCells.empty()) {
            m_nNextBand.store(0);
            m_nEncodeWorkNanos.store(0);
            if (m_lastEncodeWork < m_soloBudget) {
                m_nLastTeam = 1;
                m_encodeJob(0);
            } else {
                m_nLastTeam = m_spPool->GetWorkers();
                m_spPool->Run(m_encodeJob);
            }
            m_lastEncodeWork = std::chrono::nanoseconds(m_nEncodeWorkNanos.load());
            result.reserve(m_vecChangedCells.size());
            for (std::size_t i = 0; i < m_vecChangedCells.size(); ++i) {
                if (m_vecEncoded[i]) {
                    result.push_back(std::move(m_vecEncoded[i]));
                }
            }
        }
        m_pSearched = nullptr;
        if (!rememberByCopy) {
            // Every cell now either equals the picture in both or is
            // forgotten, so the picture becomes what was handed out, and
            // the old cache is the room for the next grab.
            m_handedOut.Swap(m_picture);
        }
        return result;
    });
}

void CTilesProvider::EncodeBand(unsigned worker) {
    const std::size_t count = m_vecChangedCells.size();
    // Bands of an eighth of an equal share: a worker that the system holds
    // back (or wakes late) leaves its later bands to the others instead of
    // making the whole frame wait.
    const std::size_t band = std::max<std::size_t>(1, count / (std::size_t{m_spPool->GetWorkers()} * 8));
    Worker& own = m_vecWorkers[worker % m_vecWorkers.size()];
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t first = m_nNextBand.fetch_add(band); first < count; first = m_nNextBand.fetch_add(band)) {
        const std::size_t last = std::min(count, first + band);
        for (std::size_t i = first; i < last; ++i) {
            m_vecEncoded[i] = EncodeCell(own, *m_pSearched, m_vecChangedCells[i], m_bRememberByCopy);
        }
    }
    m_nEncodeWorkNanos.fetch_add(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
}

void CTilesProvider::SpreadLines(std::uint32_t lines, const Platform::Display::LineCopy& copy) {
    // One thread copies a picture at memory speed only in part: the team
    // reaches more of it. A frame that the caller encodes alone is copied
    // alone too, as waking the team costs more than it saves there.
    const unsigned workers = m_spPool->GetWorkers();
    if (workers == 1 || m_lastEncodeWork < m_soloBudget) {
        copy(0, lines);
        return;
    }
    // The grabber writes into m_picture; with the grid's geometry its rows
    // compare against the cache while their lines are still in the cache.
    m_bCompareInCopy = m_nTileHeight != 0 && lines == m_picture.GetHeight() && lines == m_nGridHeight &&
                       m_picture.GetWidth() == m_nGridWidth && m_picture.GetPixelDepth() == m_nGridDepth &&
                       m_picture.HoldsPixels() &&
                       m_vecKnown.size() == std::size_t{m_nColumns} * CeilDiv(lines, m_nTileHeight);
    m_nBandLines = m_bCompareInCopy ? m_nTileHeight : std::max(1u, lines / (workers * 4));
    m_pLineCopy = &copy;
    m_nLines = lines;
    m_nNextLine.store(0);
    // The encode round follows at once when anything changed.
    m_spPool->Run(m_copyJob, kEncodeFollows);
    m_pLineCopy = nullptr;
}

void CTilesProvider::CopyBand() {
    const std::uint32_t band = m_nBandLines;
    for (std::uint32_t first = m_nNextLine.fetch_add(band); first < m_nLines; first = m_nNextLine.fetch_add(band)) {
        (*m_pLineCopy)(first, std::min(m_nLines, first + band));
        if (m_bCompareInCopy) {
            const std::uint32_t row = first / m_nTileHeight;
            FindChangedCells(m_picture, row, m_nColumns, m_vecChanged.data() + std::size_t{row} * m_nColumns);
        }
    }
}

std::shared_ptr<IOrluneTile> CTilesProvider::EncodeCell(Worker& worker, const OrluneImage& picture, std::uint32_t cell,
                                                        bool rememberByCopy) {
    const std::uint32_t row = cell / m_nColumns;
    const std::uint32_t column = cell % m_nColumns;
    const std::uint32_t x = column * m_nTileWidth;
    const std::uint32_t y = row * m_nTileHeight;
    m_vecKnown[cell] = 0;
    // The encoder reads four bytes per pixel.
    if (picture.GetPixelDepth() != 32 || worker.stream.empty()) {
        return nullptr;
    }
    // The encoder converts a cell line by line, and lines a picture's width
    // apart each miss the cache while it waits on them; one streaming copy
    // into packed room first costs less than those stalls. Parts of the cell
    // beyond the picture are zero bytes.
    const std::size_t stride = std::size_t{picture.GetWidth()} * 4;
    const std::uint8_t* source = picture.GetPixelData()->GetData() + y * stride + std::size_t{x} * 4;
    const std::size_t tileStride = std::size_t{m_nTileWidth} * 4;
    const std::size_t bytes = std::size_t{std::min<std::uint32_t>(m_nTileWidth, picture.GetWidth() - x)} * 4;
    const std::uint32_t lines = std::min<std::uint32_t>(m_nTileHeight, picture.GetHeight() - y);
    if (bytes < tileStride || lines < m_nTileHeight) {
        std::fill(worker.packed.begin(), worker.packed.end(), 0);
    }
    for (std::uint32_t line = 0; line < lines; ++line) {
        std::memcpy(worker.packed.data() + line * tileStride, source + line * stride, bytes);
    }
    unsigned char* stream = worker.stream.data();
    unsigned long streamBytes = worker.stream.size();
    if (tjCompress2(worker.compressor.get(), worker.packed.data(), m_nTileWidth, static_cast<int>(tileStride),
                    m_nTileHeight, TJPF_BGRA, &stream, &streamBytes, TJSAMP_444, m_nQuality,
                    TJFLAG_FASTDCT | TJFLAG_NOREALLOC) != 0 ||
        streamBytes == 0 || streamBytes > worker.stream.size()) {
        return nullptr;
    }
    const std::shared_ptr<OrluneTile> tile = TileForCell(cell);
    if (!tile->SetPixelData(stream, static_cast<std::uint32_t>(streamBytes))) {
        return nullptr;
    }
    tile->SetWidth(m_nTileWidth);
    tile->SetHeight(m_nTileHeight);
    tile->SetPixelDepth(picture.GetPixelDepth());
    tile->SetGridRow(static_cast<std::int8_t>(row));
    tile->SetGridCol(static_cast<std::int8_t>(column));
    if (rememberByCopy) {
        RememberCell(picture, x, y);
    }
    m_vecKnown[cell] = 1;
    return tile;
}

std::shared_ptr<OrluneTile> CTilesProvider::TileForCell(std::uint32_t cell) {
    std::shared_ptr<OrluneTile>& kept = m_vecTiles[cell];
    if (IsUnshared(kept)) {
        return kept;
    }
    std::shared_ptr<OrluneTile>& spare = m_vecSpareTiles[cell];
    if (IsUnshared(spare)) {
        kept.swap(spare);
        return kept;
    }
    // Whoever still holds the old tiles keeps them as they were; the one
    // handed out last is the likelier to come back first.
    spare = std::move(kept);
    kept = std::make_shared<OrluneTile>(orlune::eImageJpeg);
    return kept;
}

bool CTilesProvider::IsUnshared(const std::shared_ptr<OrluneTile>& tile) {
    if (!tile) {
        return false;
    }
    // Copies of the pointers, taken before the counts are read, order the
    // check after another thread's release of its last copy (the counts
    // change with acquire-release operations): our writes cannot meet that
    // thread's last reads. Two of each are ours.
    const std::shared_ptr<OrluneTile> probe = tile;
    const std::shared_ptr<COrluneMemoryBuffer> pixels = probe->GetPixelData();
    return probe.use_count() == 2 && (!pixels || pixels.use_count() == 2);
}

std::vector<std::shared_ptr<IOrluneTile>> CTilesProvider::GetChangedTilesFromRow(const OrluneImage& picture,
                                                                                 std::uint8_t row,
                                                                                 std::uint8_t columns) {
    std::vector<std::shared_ptr<IOrluneTile>> tiles;
    const std::uint32_t y = std::uint32_t{row} * m_nTileHeight;
    if (y >= picture.GetHeight() || columns != m_nColumns || picture.GetWidth() != m_nGridWidth ||
        picture.GetHeight() != m_nGridHeight || picture.GetPixelDepth() != m_nGridDepth ||
        std::size_t{row + 1u} * columns > m_vecKnown.size() || !picture.HoldsPixels()) {
        return tiles;
    }
    std::vector<char> changed(columns, 0);
    FindChangedCells(picture, row, columns, changed.data());
    Worker& worker = m_vecWorkers[row % m_vecWorkers.size()];
    for (std::uint32_t column = 0; column < columns; ++column) {
        if (!changed[column]) {
            continue;
        }
        if (auto tile = EncodeCell(worker, picture, std::uint32_t{row} * columns + column, true)) {
            tiles.push_back(std::move(tile));
        }
    }
    return tiles;
}

void CTilesProvider::FindChangedCells(const OrluneImage& picture, std::uint32_t row, std::uint32_t columns,
                                      char* changed) const {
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
    std::uint8_t* target = m_handedOut.GetPixelData()->GetData();
    const std::uint8_t* source = picture.GetPixelData()->GetData();
    for (std::uint32_t line = y; line < bottom; ++line) {
        const std::size_t offset = line * stride + x * bpp;
        std::memcpy(target + offset, source + offset, bytes);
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

void CTilesProvider::SetSoloBudget(std::chrono::nanoseconds budget) {
    m_soloBudget = budget;
}

unsigned CTilesProvider::GetLastTeam() const {
    return m_nLastTeam;
}
