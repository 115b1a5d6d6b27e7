#pragma once

// The limits of the picture code: how large a picture, frame or tile grid a
// peer's stream or a screen may make this process hold or build. Each owner
// takes its figure from here.

#include <cstddef>
#include <cstdint>

namespace orlune::limits {

// ---- JPEG pictures (OrluneImage)
// What one stream may decode into: a peer's header must not make us allocate without bound.
inline constexpr std::uint64_t kDecodedPictureBytes = 256 * 1024 * 1024;

// ---- Tile joiner (CTilesJoiner)
// A joined frame's side in pixels, as a peer's geometry states it.
inline constexpr std::size_t kJoinedFrameSide = 16384;
// A joined frame at four bytes a pixel.
inline constexpr std::uint64_t kJoinedFrameBytes = 256 * 1024 * 1024;
// A received tile's side in pixels.
inline constexpr std::size_t kJoinedTileSide = 1024;

// ---- Tile provider (CTilesProvider)
// Tiles a side of the grid: positions travel as signed 8-bit values.
inline constexpr std::size_t kTileGridCells = 127;

}  // namespace orlune::limits
