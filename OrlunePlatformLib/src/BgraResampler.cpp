#include "BgraResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Platform {

namespace {

constexpr int kWeightBits = 14;
constexpr std::int32_t kWeightOne = 1 << kWeightBits;

// For every target coordinate, the source coordinates that feed it and their
// weights, which add up to kWeightOne.
struct Taps {
    std::vector<std::uint32_t> first;  // index into index/weight, per target
    std::vector<std::uint32_t> count;
    std::vector<std::uint32_t> index;
    std::vector<std::int32_t> weight;

    void Add(std::uint32_t sourceIndex, std::int32_t w) {
        index.push_back(sourceIndex);
        weight.push_back(w);
    }
    void Clear() {
        first.clear();
        count.clear();
        index.clear();
        weight.clear();
    }
};

// Room a filtered resample works in, kept by each thread from call to call:
// a thread that makes pictures of one size over and over (thumbnails) then
// asks for no memory and touches no fresh pages.
struct Scratch {
    Taps horizontal;
    Taps vertical;
    std::vector<char> needed;
    std::vector<std::uint8_t> narrowed;
    std::vector<std::int32_t> sums;
};

thread_local Scratch t_scratch;

std::uint32_t Nearest(std::uint32_t target, std::uint32_t sourceSize, std::uint32_t targetSize) {
    const std::uint64_t centre = (2 * std::uint64_t{target} + 1) * sourceSize / (2 * std::uint64_t{targetSize});
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(centre, sourceSize - 1));
}

void MakeTaps(std::uint32_t sourceSize, std::uint32_t targetSize, orlune::ResampleQuality quality, Taps& taps) {
    taps.Clear();
    taps.first.reserve(targetSize);
    taps.count.reserve(targetSize);
    const double scale = static_cast<double>(sourceSize) / targetSize;
    for (std::uint32_t t = 0; t < targetSize; ++t) {
        const std::size_t start = taps.index.size();
        taps.first.push_back(static_cast<std::uint32_t>(start));
        if (quality == orlune::eResampleLow) {
            const double f = std::clamp((t + 0.5) * scale - 0.5, 0.0, static_cast<double>(sourceSize - 1));
            const auto i0 = static_cast<std::uint32_t>(f);
            const std::uint32_t i1 = std::min(i0 + 1, sourceSize - 1);
            const auto w1 = static_cast<std::int32_t>(std::lround((f - i0) * kWeightOne));
            taps.Add(i0, kWeightOne - w1);
            taps.Add(i1, w1);
        } else {
            // Area average: every source pixel that [lo, hi) overlaps, by the
            // part of it that is covered.
            const double lo = t * scale;
            const double hi = (t + 1) * scale;
            const auto from = static_cast<std::uint32_t>(lo);
            const auto to = std::min(static_cast<std::uint32_t>(std::ceil(hi)), sourceSize);
            std::int32_t sum = 0;
            std::size_t largest = start;
            for (std::uint32_t i = from; i < std::max(to, from + 1); ++i) {
                const double cover = std::min(hi, i + 1.0) - std::max(lo, static_cast<double>(i));
                const auto w = static_cast<std::int32_t>(std::lround(cover / (hi - lo) * kWeightOne));
                taps.Add(std::min(i, sourceSize - 1), w);
                sum += w;
                if (w > taps.weight[largest]) {
                    largest = taps.weight.size() - 1;
                }
            }
            taps.weight[largest] += kWeightOne - sum;
        }
        taps.count.push_back(static_cast<std::uint32_t>(taps.index.size() - start));
    }
}

std::uint8_t Clamp8(std::int32_t weighted) {
    return static_cast<std::uint8_t>(std::clamp((weighted + kWeightOne / 2) >> kWeightBits, 0, 255));
}

void ResampleNearest(const BgraResampler::View& source, std::uint8_t* target, std::uint32_t width,
                     std::uint32_t height) {
    std::vector<std::uint32_t> columns(width);
    for (std::uint32_t x = 0; x < width; ++x) {
        columns[x] = Nearest(x, source.width, width) * 4;
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = source.data + Nearest(y, source.height, height) * source.bytesPerLine;
        std::uint8_t* out = target + std::size_t{y} * width * 4;
        for (std::uint32_t x = 0; x < width; ++x) {
            std::memcpy(out + x * 4, row + columns[x], 4);
        }
    }
}

void ResampleFiltered(const BgraResampler::View& source, std::uint8_t* target, std::uint32_t width,
                      std::uint32_t height, orlune::ResampleQuality quality) {
    Scratch& scratch = t_scratch;
    const Taps& horizontal = scratch.horizontal;
    const Taps& vertical = scratch.vertical;
    MakeTaps(source.width, width, quality, scratch.horizontal);
    MakeTaps(source.height, height, quality, scratch.vertical);
    // Only the source rows that some target row reads are filtered.
    std::vector<char>& needed = scratch.needed;
    needed.assign(source.height, 0);
    for (std::uint32_t i : vertical.index) {
        needed[i] = 1;
    }
    const std::size_t stride = std::size_t{width} * 4;
    std::vector<std::uint8_t>& narrowed = scratch.narrowed;
    narrowed.resize(stride * source.height);
    for (std::uint32_t y = 0; y < source.height; ++y) {
        if (!needed[y]) {
            continue;
        }
        const std::uint8_t* row = source.data + y * source.bytesPerLine;
        std::uint8_t* out = narrowed.data() + y * stride;
        for (std::uint32_t x = 0; x < width; ++x) {
            std::int32_t sum[4] = {0, 0, 0, 0};
            for (std::uint32_t k = 0; k < horizontal.count[x]; ++k) {
                const std::uint8_t* pixel = row + horizontal.index[horizontal.first[x] + k] * 4;
                const std::int32_t w = horizontal.weight[horizontal.first[x] + k];
                for (int c = 0; c < 4; ++c) {
                    sum[c] += pixel[c] * w;
                }
            }
            for (int c = 0; c < 4; ++c) {
                out[x * 4 + c] = Clamp8(sum[c]);
            }
        }
    }
    std::vector<std::int32_t>& sums = scratch.sums;
    sums.resize(stride);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (std::uint32_t k = 0; k < vertical.count[y]; ++k) {
            const std::uint8_t* row = narrowed.data() + vertical.index[vertical.first[y] + k] * stride;
            const std::int32_t w = vertical.weight[vertical.first[y] + k];
            for (std::size_t i = 0; i < stride; ++i) {
                sums[i] += row[i] * w;
            }
        }
        std::uint8_t* out = target + y * stride;
        for (std::size_t i = 0; i < stride; ++i) {
            out[i] = Clamp8(sums[i]);
        }
    }
}

}  // namespace

bool BgraResampler::Resample(const View& source, std::uint8_t* target, std::uint32_t width, std::uint32_t height,
                             orlune::ResampleQuality quality, bool opaque) {
    if (source.data == nullptr || source.width == 0 || source.height == 0 ||
        source.bytesPerLine < std::size_t{source.width} * 4 || target == nullptr || width == 0 || height == 0) {
        return false;
    }
    if (quality == orlune::eResampleNone) {
        ResampleNearest(source, target, width, height);
    } else {
        ResampleFiltered(source, target, width, height, quality);
    }
    if (opaque) {
        const std::size_t n = std::size_t{width} * height * 4;
        for (std::size_t i = 3; i < n; i += 4) {
            target[i] = 0xFF;
        }
    }
    return true;
}

}  // namespace Platform
