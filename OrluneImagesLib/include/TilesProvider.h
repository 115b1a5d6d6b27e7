#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "IOrluneTile.h"
#include "OrluneImage.h"
#include "OrluneJpegHandle.h"
#include "OrluneTile.h"
#include "OrluneTilesTypes.h"
#include "OrluneWorkerPool.h"
#include "PlatformTypes.h"
#include "ScreenGrabber.h"

// Cuts a picture into a grid of equal tiles and hands out, JPEG-encoded, the
// tiles that changed since it last handed them out. A team of
// Platform::System::GetMaxHWThreads() workers that lives as long as the
// provider (the caller is worker 0) copies a grabbed frame, each worker
// comparing the grid rows it copied (the caller compares any other picture
// alone), then encodes the changed tiles, taking contiguous bands of them in
// turn, each worker with a compressor and scratch room of its own, kept from
// frame to frame. A caller
// whose frames are paced may give a solo budget: while the last frame's tiles
// took the team less work than that, the caller encodes alone, which costs
// less CPU than a team that reads pixels another processor wrote. Used by
// one thread at a time.
//
// The grabbed picture and the cache live as long as the provider and
// trade places after every search (the picture just searched is what was
// handed out), so that a steady screen asks for no memory: an unchanged
// frame allocates nothing. Each cell keeps its last two tile objects and
// their streams' room too: a changed cell writes one of them again once
// nobody else holds it (the caller has let go of the tile and of its
// pixels), and gives a new tile only while both are still held, which keeps
// what they hold.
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
    // The search in one grid row, with the compressor of row mod H (run by
    // the caller alone).
    std::vector<std::shared_ptr<IOrluneTile>> GetChangedTilesFromRow(const OrluneImage& picture, std::uint8_t row,
                                                                     std::uint8_t columns);
    // Forgets every cached tile; the next search hands out all of them.
    void Reset();
    // Whether a picture of width x height can be cut into tiles of that size
    // (at most 127 of them a side).
    static bool FitsGrid(std::uint32_t width, std::uint32_t height, std::uint16_t tileWidth, std::uint16_t tileHeight);
    // Geometry of the last grabbed picture.
    DemoFrameSize GetCaptureSize() const;
    // The encoding work (summed over the workers) below which the next
    // frame is encoded by the caller alone; zero (the default) always wakes
    // the team.
    void SetSoloBudget(std::chrono::nanoseconds budget);
    // How many workers the last search that encoded tiles woke, the caller
    // included.
    unsigned GetLastTeam() const;

    // True after construction and after a search of a picture of another
    // width or height (the grid is then rebuilt); false after any other
    // search of a non-empty picture.
    bool m_bSizeChanged = true;
    // The displays that GetChangedTiles grabs; all active ones at first.
    std::vector<Platform::DisplayId> m_vecSources;

private:
    // What one worker keeps from frame to frame.
    struct Worker {
        orlune::JpegHandle compressor;
        // The cell being encoded, its lines packed; zero beyond the
        // picture's right or bottom edge.
        std::vector<std::uint8_t> packed;
        // Room for the largest stream a tile can give.
        std::vector<unsigned char> stream;
    };

    // The search; remembering by copy keeps the handed-out pixels apart from
    // a picture that is not ours to take over.
    std::vector<std::shared_ptr<IOrluneTile>> Search(const OrluneImage& picture, bool rememberByCopy);
    // Marks in changed (one flag per column) the cells of the row whose
    // pixels differ from those handed out.
    void FindChangedCells(const OrluneImage& picture, std::uint32_t row, std::uint32_t columns, char* changed) const;
    // Encodes bands of the changed cells until none is left.
    void EncodeBand(unsigned worker);
    // The grabber's copy of a captured picture: shared out over the team
    // unless the caller encodes alone. When the picture keeps the grid's
    // geometry, each band is a grid row that its worker also compares.
    void SpreadLines(std::uint32_t lines, const Platform::Display::LineCopy& copy);
    // Copies (and compares) bands of the lines until none is left.
    void CopyBand();
    // Encodes one cell and records it as handed out; empty when it could not
    // be encoded (the cell is then forgotten).
    std::shared_ptr<IOrluneTile> EncodeCell(Worker& worker, const OrluneImage& picture, std::uint32_t cell,
                                            bool rememberByCopy);
    // The cell's kept tile or its spare, whichever nobody else holds (with
    // its pixels), else a new one kept in its place.
    std::shared_ptr<OrluneTile> TileForCell(std::uint32_t cell);
    // True when the tile is there and no one but the provider holds it or
    // its pixels.
    static bool IsUnshared(const std::shared_ptr<OrluneTile>& tile);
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
    std::vector<Worker> m_vecWorkers;
    std::unique_ptr<COrluneWorkerPool> m_spPool;
    // The jobs handed to the pool, made once.
    std::function<void(unsigned)> m_encodeJob;
    std::function<void(unsigned)> m_copyJob;
    // The copy under way, for the jobs.
    const Platform::Display::LineCopy* m_pLineCopy = nullptr;
    std::uint32_t m_nLines = 0;
    std::uint32_t m_nBandLines = 0;
    // Whether the grabbed picture's rows are compared during its copy.
    bool m_bCompareInCopy = false;
    // The first line no worker has taken yet.
    std::atomic<std::uint32_t> m_nNextLine{0};
    // The search under way, for the jobs; sized with the grid.
    const OrluneImage* m_pSearched = nullptr;
    bool m_bRememberByCopy = false;
    std::vector<char> m_vecChanged;
    std::vector<std::uint32_t> m_vecChangedCells;
    // The first changed cell no worker has taken yet.
    std::atomic<std::size_t> m_nNextBand{0};
    // The time the workers spent encoding this frame, summed.
    std::atomic<std::int64_t> m_nEncodeWorkNanos{0};
    std::chrono::nanoseconds m_soloBudget{0};
    // Unknown until a frame was encoded: the first goes to the team.
    std::chrono::nanoseconds m_lastEncodeWork = std::chrono::nanoseconds::max();
    unsigned m_nLastTeam = 0;
    std::vector<std::shared_ptr<IOrluneTile>> m_vecEncoded;
    // Per cell in row order: the tile last handed out for it, and the one
    // before it, which a caller that keeps the latest tile of every cell
    // (the demo's late joiners) has let go of by the next frame.
    std::vector<std::shared_ptr<OrluneTile>> m_vecTiles;
    std::vector<std::shared_ptr<OrluneTile>> m_vecSpareTiles;
    std::uint32_t m_nColumns = 0;
    std::uint16_t m_nGridWidth = 0;
    std::uint16_t m_nGridHeight = 0;
    std::uint8_t m_nGridDepth = 0;
};
