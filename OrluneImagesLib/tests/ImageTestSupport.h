#pragma once

#include <cstdint>
#include <vector>

#include "OrluneImage.h"

namespace orlune::test {

// A raw 32-bit image whose pixel (x, y) is PatternPixel(x, y, seed).
OrluneImage MakePatternImage(std::uint16_t width, std::uint16_t height, std::uint32_t seed = 0);
// Blue, green, red, alpha packed as a little-endian word; smooth in x and y
// so that JPEG keeps it closely.
std::uint32_t PatternPixel(std::uint32_t x, std::uint32_t y, std::uint32_t seed);
// The pixel at (x, y) of a raw 32-bit image as a little-endian word.
std::uint32_t PixelAt(const IOrluneImage& image, std::uint32_t x, std::uint32_t y);
// The used bytes of an image.
std::vector<std::uint8_t> UsedBytes(const IOrluneImage& image);

}  // namespace orlune::test
