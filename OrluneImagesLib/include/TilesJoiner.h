#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "IOrluneTile.h"
#include "OrluneImage.h"
#include "OrluneImagesLimits.h"
#include "OrluneJpegHandle.h"
#include "OrluneTilesTypes.h"

class COrluneMemoryBuffer;

// The receiving end of a tiled picture: keeps a frame of the sender's size,
// decodes each received JPEG tile into its grid place and hands out copies of
// the frame cut to the visible rectangle. Every value comes from a peer, so
// each is checked before it sizes or places anything: the frame is 32 bits
// per pixel, at most limits::kJoinedFrameSide on a side and
// limits::kJoinedFrameBytes in all; a tile is at most limits::kJoinedTileSide
// on a side, decodes to exactly its recorded size, and starts inside the
// frame (clipped at the right and bottom edges).
// Refusals are reported by the result only. A tile wholly inside the frame is
// decoded straight into its place, so a stream that breaks off after a valid
// header leaves part of its cell drawn until the next tile for that cell.
// Used by one thread at a time.
class CTilesJoiner {
public:
    CTilesJoiner();
    ~CTilesJoiner();
    CTilesJoiner(const CTilesJoiner&) = delete;
    CTilesJoiner& operator=(const CTilesJoiner&) = delete;

    // Starts a new all-zero frame, unless the geometry is the current one
    // (true, pixels kept). False for a zero or oversized side, a depth other
    // than 32, a clip rectangle whose right or bottom lies before its left or
    // top, or when no frame could be had.
    bool Init(std::uint32_t width, std::uint32_t height, std::uint32_t originX, std::uint32_t originY,
              std::uint16_t bitsPerPixel, orlune::Rect clip);
    // Places a JPEG tile at (width x column, height x row).
    bool UpdateTile(const std::shared_ptr<IOrluneTile>& tile);
    // Origin x in the low 16 bits, origin y in the high 16 bits.
    std::uint32_t GetOrigin() const;
    // A raw copy of the frame cut to the clip rectangle (moved by the origin
    // and clamped to the frame); none while there is no frame or nothing of
    // it is visible.
    std::unique_ptr<IOrluneImage> GetFrameCopy() const;
    // Forgets the frame, clip rectangle and origin; always true.
    bool Reset();

private:
    // The stream decoded as BGRA into height rows of width pixels, stride
    // bytes apart.
    bool Decode(const COrluneMemoryBuffer& stream, std::uint8_t* target, std::uint32_t width, std::size_t stride,
                std::uint32_t height);

    OrluneImage m_frame;
    orlune::JpegHandle m_decompressor;
    // A tile reaching past the frame's edges, decoded whole; kept from tile
    // to tile.
    std::vector<std::uint8_t> m_vecDecoded;
    orlune::Rect m_clip;
    std::uint32_t m_nOriginX = 0;
    std::uint32_t m_nOriginY = 0;
};
