#include "ImageTestSupport.h"

#include <cstring>

#include "OrluneMemoryBuffer.h"

namespace orlune::test {

std::uint32_t PatternPixel(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    const std::uint32_t blue = (x * 2 + seed) & 0xFF;
    const std::uint32_t green = (y * 3 + seed) & 0xFF;
    const std::uint32_t red = ((x + y) + seed * 7) & 0xFF;
    return blue | (green << 8) | (red << 16) | 0xFF000000u;
}

OrluneImage MakePatternImage(std::uint16_t width, std::uint16_t height, std::uint32_t seed) {
    OrluneImage image = OrluneImage::CreateRawImage(width, height, 32, false);
    std::uint8_t* data = image.GetPixelData()->GetData();
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t pixel = PatternPixel(x, y, seed);
            std::memcpy(data + (std::size_t{y} * width + x) * 4, &pixel, 4);
        }
    }
    return image;
}

std::uint32_t PixelAt(const IOrluneImage& image, std::uint32_t x, std::uint32_t y) {
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, image.GetPixelData()->GetData() + (std::size_t{y} * image.GetWidth() + x) * 4, 4);
    return pixel;
}

std::vector<std::uint8_t> UsedBytes(const IOrluneImage& image) {
    const auto buffer = image.GetPixelData();
    return std::vector<std::uint8_t>(buffer->GetData(), buffer->GetData() + buffer->GetLength());
}

}  // namespace orlune::test
