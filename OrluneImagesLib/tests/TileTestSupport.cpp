#include "TileTestSupport.h"

namespace orlune::test {

std::vector<std::uint8_t> MakeScreenPixels(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = pixels.data() + (std::size_t{y} * width + x) * 4;
            const bool block = ((x / 37 + y / 23 + seed) % 5) == 0;
            p[0] = static_cast<std::uint8_t>(block ? 200 : (x + seed) & 0xFF);
            p[1] = static_cast<std::uint8_t>(block ? 30 : (y * 2) & 0xFF);
            p[2] = static_cast<std::uint8_t>(block ? 90 : ((x ^ y) + seed * 13) & 0xFF);
            p[3] = 0xFF;
        }
    }
    return pixels;
}

}  // namespace orlune::test
