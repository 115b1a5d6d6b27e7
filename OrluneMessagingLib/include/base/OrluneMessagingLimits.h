#pragma once

#include <cstdint>

// The messages' limits: what a message from a peer may ask of its receiver
// before it is refused at loading.
namespace orlune::limits {

// Pixels on a side of any picture: a frame request or a tile beyond it would make
// the receiver reserve memory for a picture that cannot exist (coordinates are 16-bit).
inline constexpr std::uint32_t kPictureSide = 0xFFFF;

}  // namespace orlune::limits
