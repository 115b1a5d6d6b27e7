#pragma once

#include <cstdint>
#include <vector>

namespace orlune::test {

// A screen-like picture: smooth colour ramps with a few sharp blocks, packed
// blue-green-red-alpha, alpha 0xFF.
std::vector<std::uint8_t> MakeScreenPixels(std::uint32_t width, std::uint32_t height, std::uint32_t seed);

}  // namespace orlune::test
