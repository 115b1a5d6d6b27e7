#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "BgraResampler.h"

namespace {

using Platform::BgraResampler;

std::vector<std::uint8_t> Resampled(const std::vector<std::uint8_t>& source, std::uint32_t width, std::uint32_t height,
                                    std::size_t bytesPerLine, std::uint32_t targetWidth, std::uint32_t targetHeight,
                                    orlune::ResampleQuality quality, bool opaque = false) {
    std::vector<std::uint8_t> target(std::size_t{targetWidth} * targetHeight * 4, 0x55);
    const BgraResampler::View view{source.data(), width, height, bytesPerLine};
    EXPECT_TRUE(BgraResampler::Resample(view, target.data(), targetWidth, targetHeight, quality, opaque));
    return target;
}

// A 2 x 2 picture whose four pixels differ in every channel.
const std::vector<std::uint8_t> kQuad = {
    10, 20,  30,  40,  50,  60,  70,  80,  //
    90, 100, 110, 120, 130, 140, 150, 160,
};

TEST(BgraResamplerTest, NearestRepeatsEachPixelAndKeepsTheByteOrder) {
    const std::vector<std::uint8_t> out = Resampled(kQuad, 2, 2, 8, 4, 4, orlune::eResampleNone);
    const auto pixel = [&](int x, int y) {
        return std::vector<std::uint8_t>(&out[(y * 4 + x) * 4], &out[(y * 4 + x) * 4 + 4]);
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<std::uint8_t>{10, 20, 30, 40}));
    EXPECT_EQ(pixel(1, 1), (std::vector<std::uint8_t>{10, 20, 30, 40}));
    EXPECT_EQ(pixel(2, 0), (std::vector<std::uint8_t>{50, 60, 70, 80}));
    EXPECT_EQ(pixel(0, 3), (std::vector<std::uint8_t>{90, 100, 110, 120}));
    EXPECT_EQ(pixel(3, 3), (std::vector<std::uint8_t>{130, 140, 150, 160}));
}

TEST(BgraResamplerTest, BoxAveragesTheCoveredPixelsForMediumAndHigh) {
    for (const auto quality : {orlune::eResampleMedium, orlune::eResampleHigh}) {
        EXPECT_EQ(Resampled(kQuad, 2, 2, 8, 1, 1, quality), (std::vector<std::uint8_t>{70, 80, 90, 100}));
    }
    // 3 -> 2 columns: each target pixel covers one and a half source pixels.
    const std::vector<std::uint8_t> row = {0, 0, 0, 0, 90, 90, 90, 90, 180, 180, 180, 180};
    EXPECT_EQ(Resampled(row, 3, 1, 12, 2, 1, orlune::eResampleMedium),
              (std::vector<std::uint8_t>{30, 30, 30, 30, 150, 150, 150, 150}));
}

// The area average favours neither side: a picture turned half round gives
// the picture's own average turned half round, byte for byte. Narrow stripes
// make every source pixel's share matter to the last level.
TEST(BgraResamplerTest, AreaAverageOfAPictureTurnedHalfRoundIsItsAverageTurnedHalfRound) {
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t targetWidth;
        std::uint32_t targetHeight;
    };
    const Case cases[] = {{10, 10, 3, 3}, {6, 12, 5, 5}, {12, 18, 5, 7}, {20, 14, 3, 5}, {683, 384, 150, 84}};
    const auto turned = [](const std::vector<std::uint8_t>& picture, std::uint32_t width, std::uint32_t height) {
        std::vector<std::uint8_t> out(picture.size());
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::size_t from = (std::size_t{y} * width + x) * 4;
                const std::size_t to = (std::size_t{height - 1 - y} * width + (width - 1 - x)) * 4;
                std::copy_n(&picture[from], 4, &out[to]);
            }
        }
        return out;
    };
    for (const auto quality : {orlune::eResampleMedium, orlune::eResampleHigh}) {
        for (const Case& c : cases) {
            // Stripes one and three pixels wide across, one pixel high down,
            // and a checkerboard.
            std::vector<std::uint8_t> picture(std::size_t{c.width} * c.height * 4);
            for (std::uint32_t y = 0; y < c.height; ++y) {
                for (std::uint32_t x = 0; x < c.width; ++x) {
                    std::uint8_t* p = &picture[(std::size_t{y} * c.width + x) * 4];
                    p[0] = x % 2 == 0 ? 0 : 255;
                    p[1] = (x / 3) % 2 == 0 ? 0 : 255;
                    p[2] = y % 2 == 0 ? 0 : 255;
                    p[3] = (x + y) % 2 == 0 ? 0 : 255;
                }
            }
            const std::size_t line = std::size_t{c.width} * 4;
            const std::vector<std::uint8_t> average =
                Resampled(picture, c.width, c.height, line, c.targetWidth, c.targetHeight, quality);
            const std::vector<std::uint8_t> ofTurned = Resampled(turned(picture, c.width, c.height), c.width, c.height,
                                                                 line, c.targetWidth, c.targetHeight, quality);
            EXPECT_EQ(ofTurned, turned(average, c.targetWidth, c.targetHeight))
                << c.width << "x" << c.height << " to " << c.targetWidth << "x" << c.targetHeight << " at quality "
                << quality;
        }
    }
}

TEST(BgraResamplerTest, BilinearInterpolatesBetweenNeighboursAndKeepsFlatAreasFlat) {
    const std::vector<std::uint8_t> row = {0, 0, 0, 0, 200, 200, 200, 200};
    const std::vector<std::uint8_t> out = Resampled(row, 2, 1, 8, 4, 1, orlune::eResampleLow);
    // Centres at 0.25, 0.75, 1.25, 1.75 source pixels: clamped, 1/4, 3/4, clamped.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 0, 0, 0, 50, 50, 50, 50, 150, 150, 150, 150, 200, 200, 200, 200}));
    const std::vector<std::uint8_t> flat(5 * 3 * 4, 77);
    EXPECT_EQ(Resampled(flat, 5, 3, 20, 7, 2, orlune::eResampleLow), std::vector<std::uint8_t>(7 * 2 * 4, 77));
}

TEST(BgraResamplerTest, HonoursBytesPerLineAndMakesPixelsOpaqueOnRequest) {
    // Two rows of one pixel, each followed by four padding bytes.
    const std::vector<std::uint8_t> padded = {1, 2, 3, 0, 9, 9, 9, 9, 5, 6, 7, 0, 9, 9, 9, 9};
    EXPECT_EQ(Resampled(padded, 1, 2, 8, 1, 2, orlune::eResampleNone, true),
              (std::vector<std::uint8_t>{1, 2, 3, 0xFF, 5, 6, 7, 0xFF}));
}

TEST(BgraResamplerTest, RefusesEmptySizesAndShortRows) {
    std::vector<std::uint8_t> target(16);
    const BgraResampler::View ok{kQuad.data(), 2, 2, 8};
    EXPECT_FALSE(BgraResampler::Resample(ok, target.data(), 0, 2, orlune::eResampleLow, false));
    EXPECT_FALSE(BgraResampler::Resample(ok, nullptr, 2, 2, orlune::eResampleLow, false));
    const BgraResampler::View shortRows{kQuad.data(), 2, 2, 4};
    EXPECT_FALSE(BgraResampler::Resample(shortRows, target.data(), 2, 2, orlune::eResampleLow, false));
    const BgraResampler::View empty{kQuad.data(), 0, 2, 8};
    EXPECT_FALSE(BgraResampler::Resample(empty, target.data(), 2, 2, orlune::eResampleLow, false));
}

}  // namespace
