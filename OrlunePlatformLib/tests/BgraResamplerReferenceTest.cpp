// The filtered resampler against the straightforward one it replaced: taps
// with 14-bit weights, every source row filtered across and rounded to 8
// bits, then down. The two round at different steps, so their pixels may
// differ by one; more than that is a fault. The area average is also held
// to the exact mean of the area each target pixel covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "BgraResampler.h"

namespace {

using Platform::BgraResampler;

constexpr int kWeightBits = 14;
constexpr std::int32_t kWeightOne = 1 << kWeightBits;

struct ReferenceTaps {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> count;
    std::vector<std::uint32_t> index;
    std::vector<std::int32_t> weight;
};

ReferenceTaps MakeReferenceTaps(std::uint32_t sourceSize, std::uint32_t targetSize, orlune::ResampleQuality quality) {
    ReferenceTaps taps;
    const double scale = static_cast<double>(sourceSize) / targetSize;
    for (std::uint32_t t = 0; t < targetSize; ++t) {
        const std::size_t start = taps.index.size();
        taps.first.push_back(static_cast<std::uint32_t>(start));
        if (quality == orlune::eResampleLow) {
            const double f = std::clamp((t + 0.5) * scale - 0.5, 0.0, static_cast<double>(sourceSize - 1));
            const auto i0 = static_cast<std::uint32_t>(f);
            const auto w1 = static_cast<std::int32_t>(std::lround((f - i0) * kWeightOne));
            taps.index.push_back(i0);
            taps.weight.push_back(kWeightOne - w1);
            taps.index.push_back(std::min(i0 + 1, sourceSize - 1));
            taps.weight.push_back(w1);
        } else {
            // Every source pixel that [lo, hi) overlaps, by the part covered;
            // the rounding's remainder goes to the largest weight.
            const double lo = t * scale;
            const double hi = (t + 1) * scale;
            const auto from = static_cast<std::uint32_t>(lo);
            const auto to = std::min(static_cast<std::uint32_t>(std::ceil(hi)), sourceSize);
            std::int32_t sum = 0;
            std::size_t largest = start;
            for (std::uint32_t i = from; i < std::max(to, from + 1); ++i) {
                const double cover = std::min(hi, i + 1.0) - std::max(lo, static_cast<double>(i));
                const auto w = static_cast<std::int32_t>(std::lround(cover / (hi - lo) * kWeightOne));
                taps.index.push_back(std::min(i, sourceSize - 1));
                taps.weight.push_back(w);
                sum += w;
                if (w > taps.weight[largest]) {
                    largest = taps.weight.size() - 1;
                }
            }
            taps.weight[largest] += kWeightOne - sum;
        }
        taps.count.push_back(static_cast<std::uint32_t>(taps.index.size() - start));
    }
    return taps;
}

std::uint8_t Clamp8(std::int32_t weighted) {
    return static_cast<std::uint8_t>(std::clamp((weighted + kWeightOne / 2) >> kWeightBits, 0, 255));
}

std::vector<std::uint8_t> ReferenceResample(const std::vector<std::uint8_t>& source, std::uint32_t width,
                                            std::uint32_t height, std::uint32_t targetWidth, std::uint32_t targetHeight,
                                            orlune::ResampleQuality quality) {
    const ReferenceTaps across = MakeReferenceTaps(width, targetWidth, quality);
    const ReferenceTaps down = MakeReferenceTaps(height, targetHeight, quality);
    const std::size_t stride = std::size_t{targetWidth} * 4;
    std::vector<std::uint8_t> narrowed(stride * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < targetWidth; ++x) {
            for (int c = 0; c < 4; ++c) {
                std::int32_t sum = 0;
                for (std::uint32_t k = 0; k < across.count[x]; ++k) {
                    const std::uint32_t tap = across.first[x] + k;
                    sum += source[(std::size_t{y} * width + across.index[tap]) * 4 + c] * across.weight[tap];
                }
                narrowed[y * stride + x * 4 + c] = Clamp8(sum);
            }
        }
    }
    std::vector<std::uint8_t> target(stride * targetHeight);
    for (std::uint32_t y = 0; y < targetHeight; ++y) {
        for (std::size_t i = 0; i < stride; ++i) {
            std::int32_t sum = 0;
            for (std::uint32_t k = 0; k < down.count[y]; ++k) {
                const std::uint32_t tap = down.first[y] + k;
                sum += narrowed[down.index[tap] * stride + i] * down.weight[tap];
            }
            target[y * stride + i] = Clamp8(sum);
        }
    }
    return target;
}

// The area average in exact arithmetic: each source pixel weighs the area
// of the target pixel that it covers.
std::vector<double> ExactAreaAverage(const std::vector<std::uint8_t>& source, std::uint32_t width, std::uint32_t height,
                                     std::uint32_t targetWidth, std::uint32_t targetHeight) {
    const auto cover = [](std::uint32_t target, std::uint32_t sourceSize, std::uint32_t targetSize) {
        std::vector<double> share(sourceSize, 0.0);
        const double lo = static_cast<double>(target) * sourceSize / targetSize;
        const double hi = static_cast<double>(target + 1) * sourceSize / targetSize;
        for (std::uint32_t i = 0; i < sourceSize; ++i) {
            share[i] = std::max(0.0, std::min(hi, i + 1.0) - std::max(lo, static_cast<double>(i))) / (hi - lo);
        }
        return share;
    };
    std::vector<double> target(std::size_t{targetWidth} * targetHeight * 4, 0.0);
    for (std::uint32_t ty = 0; ty < targetHeight; ++ty) {
        const std::vector<double> down = cover(ty, height, targetHeight);
        for (std::uint32_t tx = 0; tx < targetWidth; ++tx) {
            const std::vector<double> across = cover(tx, width, targetWidth);
            for (std::uint32_t y = 0; y < height; ++y) {
                for (std::uint32_t x = 0; x < width; ++x) {
                    for (int c = 0; c < 4 && down[y] * across[x] > 0; ++c) {
                        target[(std::size_t{ty} * targetWidth + tx) * 4 + c] +=
                            down[y] * across[x] * source[(std::size_t{y} * width + x) * 4 + c];
                    }
                }
            }
        }
    }
    return target;
}

// Screen-like ramps and sharp-edged blocks, with noise in every channel
// (the fourth too) where the blocks are not: the hardest case for two
// rounding orders.
std::vector<std::uint8_t> MakePicture(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
    std::mt19937 random(width * 7919u + height);
    std::uniform_int_distribution<int> noise(0, 255);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(std::size_t{y} * width + x) * 4];
            const std::uint32_t kind = (x / 37 + y / 23) % 4;
            for (int c = 0; c < 4; ++c) {
                p[c] = static_cast<std::uint8_t>(kind == 0   ? 200 - 60 * c
                                                 : kind == 1 ? (x * (c + 1) + y) & 0xFF
                                                             : noise(random));
            }
        }
    }
    return pixels;
}

struct Case {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t targetWidth;
    std::uint32_t targetHeight;
};

TEST(BgraResamplerReferenceTest, StaysWithinOneOfTheStraightforwardFilterAtEverySizeAndRatio) {
    const Case cases[] = {
        {960, 540, 150, 84},   // a full HD screen's thumbnail ratio
        {683, 384, 150, 84},   // an odd ratio, down by about 4.6
        {640, 512, 105, 84},   // 5:4
        {1000, 700, 123, 77},  // ratios with no common factor
        {640, 360, 640, 360},  // same size
        {640, 360, 639, 359},  // down by a hair: every target pixel split
        {50, 40, 120, 97},     // enlarged
        {7, 5, 3, 2},          // tiny
        {1, 300, 1, 7},        // one column
    };
    for (const auto quality : {orlune::eResampleLow, orlune::eResampleMedium, orlune::eResampleHigh}) {
        for (const Case& c : cases) {
            const std::vector<std::uint8_t> source = MakePicture(c.width, c.height);
            std::vector<std::uint8_t> target(std::size_t{c.targetWidth} * c.targetHeight * 4, 0x55);
            const BgraResampler::View view{source.data(), c.width, c.height, std::size_t{c.width} * 4};
            ASSERT_TRUE(BgraResampler::Resample(view, target.data(), c.targetWidth, c.targetHeight, quality, false));
            const std::vector<std::uint8_t> reference =
                ReferenceResample(source, c.width, c.height, c.targetWidth, c.targetHeight, quality);
            int largest = 0;
            std::size_t at = 0;
            for (std::size_t i = 0; i < target.size(); ++i) {
                const int difference = std::abs(int{target[i]} - int{reference[i]});
                if (difference > largest) {
                    largest = difference;
                    at = i;
                }
            }
            EXPECT_LE(largest, 1) << c.width << "x" << c.height << " to " << c.targetWidth << "x" << c.targetHeight
                                  << " at quality " << quality << ": byte " << at << " is " << int{target[at]}
                                  << ", the straightforward filter's " << int{reference[at]};
        }
    }
}

TEST(BgraResamplerReferenceTest, AreaAverageIsTheRoundedMeanOfTheCoveredArea) {
    // The last two reach a single weight's rounding: the straightforward
    // filter gave 2,000 pixels 8 / 16,384 each and the remainder to one of
    // them, two levels off the mean of this row.
    const Case cases[] = {{97, 61, 13, 11}, {64, 48, 64, 48}, {10, 10, 37, 23}, {2000, 9, 1, 1}, {3, 1500, 2, 1}};
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> source = MakePicture(c.width, c.height);
        std::vector<std::uint8_t> target(std::size_t{c.targetWidth} * c.targetHeight * 4, 0x55);
        const BgraResampler::View view{source.data(), c.width, c.height, std::size_t{c.width} * 4};
        ASSERT_TRUE(BgraResampler::Resample(view, target.data(), c.targetWidth, c.targetHeight, orlune::eResampleMedium,
                                            false));
        const std::vector<double> exact = ExactAreaAverage(source, c.width, c.height, c.targetWidth, c.targetHeight);
        double largest = 0;
        for (std::size_t i = 0; i < target.size(); ++i) {
            largest = std::max(largest, std::fabs(target[i] - exact[i]));
        }
        EXPECT_LT(largest, 0.6) << c.width << "x" << c.height << " to " << c.targetWidth << "x" << c.targetHeight;
    }
}

}  // namespace
