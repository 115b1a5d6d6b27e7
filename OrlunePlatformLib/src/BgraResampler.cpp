#include "BgraResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Platform {

namespace {

// Weights are fixed point with kWeightBits below the unit; a run's weights
// add up to exactly kWeightOne.
constexpr int kWeightBits = 14;
constexpr std::uint32_t kWeightOne = 1u << kWeightBits;
// The columns' pass keeps kFractionBits of a channel below the unit, so that
// only the final value is rounded.
constexpr int kFractionBits = 8;
constexpr int kNarrowShift = kWeightBits - kFractionBits;
constexpr int kFinalShift = kWeightBits + kFractionBits;

// For every target coordinate, the run of consecutive source coordinates
// that feed it and their weights.
struct Taps {
    std::vector<std::uint32_t> first;  // the run's first source coordinate, per target
    std::vector<std::uint32_t> start;  // where the run's weights begin; one entry more than targets
    std::vector<std::uint16_t> weight;

    std::uint32_t Count(std::uint32_t target) const { return start[target + 1] - start[target]; }
    const std::uint16_t* Weights(std::uint32_t target) const { return weight.data() + start[target]; }
};

// Room a filtered resample works in, kept by each thread from call to call:
// a thread that makes pictures of one size over and over (thumbnails) then
// asks for no memory and touches no fresh pages.
struct Scratch {
    Taps horizontal;
    Taps vertical;
    std::vector<std::uint32_t> sums;
    std::vector<std::uint16_t> column;
    std::vector<const std::uint8_t*> rows;
};

thread_local Scratch t_scratch;

std::uint32_t Nearest(std::uint32_t target, std::uint32_t sourceSize, std::uint32_t targetSize) {
    const std::uint64_t centre = (2 * std::uint64_t{target} + 1) * sourceSize / (2 * std::uint64_t{targetSize});
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(centre, sourceSize - 1));
}

// Low: the two nearest source coordinates, weighted by distance.
void AddBilinearRun(std::uint32_t target, std::uint32_t sourceSize, double scale, Taps& taps) {
    const double f = std::clamp((target + 0.5) * scale - 0.5, 0.0, static_cast<double>(sourceSize - 1));
    const auto i0 = static_cast<std::uint32_t>(f);
    const auto w1 = static_cast<std::uint32_t>(std::lround((f - i0) * kWeightOne));
    taps.first.push_back(i0);
    taps.weight.push_back(static_cast<std::uint16_t>(kWeightOne - w1));
    if (w1 != 0 && i0 + 1 < sourceSize) {
        taps.weight.push_back(static_cast<std::uint16_t>(w1));
    } else {
        taps.weight.back() = static_cast<std::uint16_t>(kWeightOne);
    }
}

// Medium and high: the area average. In units of 1/targetSize of a source
// pixel, the target covers [t * sourceSize, (t + 1) * sourceSize) and source
// pixel i covers [i * targetSize, (i + 1) * targetSize); each source pixel
// weighs the part of the target it covers. The weights are differences of
// the rounded running cover, so that they add up to kWeightOne exactly.
void AddAreaRun(std::uint32_t target, std::uint32_t sourceSize, std::uint32_t targetSize, Taps& taps) {
    const std::uint64_t lo = std::uint64_t{target} * sourceSize;
    const std::uint64_t hi = lo + sourceSize;
    const std::uint64_t from = lo / targetSize;
    const std::uint64_t to = std::min<std::uint64_t>((hi + targetSize - 1) / targetSize, sourceSize);
    taps.first.push_back(static_cast<std::uint32_t>(from));
    std::uint64_t before = 0;
    for (std::uint64_t i = from; i < to; ++i) {
        const std::uint64_t covered = std::min(hi, (i + 1) * targetSize) - lo;
        const std::uint64_t running = (covered * kWeightOne + sourceSize / 2) / sourceSize;
        taps.weight.push_back(static_cast<std::uint16_t>(running - before));
        before = running;
    }
}

void MakeTaps(std::uint32_t sourceSize, std::uint32_t targetSize, orlune::ResampleQuality quality, Taps& taps) {
    taps.first.clear();
    taps.start.clear();
    taps.weight.clear();
    taps.first.reserve(targetSize);
    taps.start.reserve(std::size_t{targetSize} + 1);
    const double scale = static_cast<double>(sourceSize) / targetSize;
    for (std::uint32_t t = 0; t < targetSize; ++t) {
        taps.start.push_back(static_cast<std::uint32_t>(taps.weight.size()));
        if (quality == orlune::eResampleLow) {
            AddBilinearRun(t, sourceSize, scale, taps);
        } else {
            AddAreaRun(t, sourceSize, targetSize, taps);
        }
    }
    taps.start.push_back(static_cast<std::uint32_t>(taps.weight.size()));
}

// The columns' pass, one source row at a time: the first row's weighed
// channels, each further row's added, and the last row's added and narrowed
// to kFractionBits below the unit. Each loop runs along a whole row, so that
// the compiler vectorises it.
void WeighFirstRow(const std::uint8_t* __restrict row, std::uint32_t weight, std::size_t length,
                   std::uint32_t* __restrict sums) {
    for (std::size_t i = 0; i < length; ++i) {
        sums[i] = std::uint32_t{static_cast<std::uint16_t>(row[i])} * weight;
    }
}

void AddWeighedRow(const std::uint8_t* __restrict row, std::uint32_t weight, std::size_t length,
                   std::uint32_t* __restrict sums) {
    for (std::size_t i = 0; i < length; ++i) {
        sums[i] += std::uint32_t{static_cast<std::uint16_t>(row[i])} * weight;
    }
}

void AddLastRow(const std::uint8_t* __restrict row, std::uint32_t weight, std::size_t length,
                const std::uint32_t* __restrict sums, std::uint16_t* __restrict out) {
    constexpr std::uint32_t half = 1u << (kNarrowShift - 1);
    for (std::size_t i = 0; i < length; ++i) {
        out[i] = static_cast<std::uint16_t>(
            (sums[i] + std::uint32_t{static_cast<std::uint16_t>(row[i])} * weight + half) >> kNarrowShift);
    }
}

void WidenRow(const std::uint8_t* __restrict row, std::size_t length, std::uint16_t* __restrict out) {
    for (std::size_t i = 0; i < length; ++i) {
        out[i] = static_cast<std::uint16_t>(row[i] << kFractionBits);
    }
}

// One target row of the columns' pass from its run of source rows.
void WeighRows(const std::uint8_t* const* rows, const std::uint16_t* weights, std::uint32_t count, std::size_t length,
               std::uint32_t* sums, std::uint16_t* out) {
    if (count == 1) {
        WidenRow(rows[0], length, out);
        return;
    }
    WeighFirstRow(rows[0], weights[0], length, sums);
    for (std::uint32_t k = 1; k + 1 < count; ++k) {
        AddWeighedRow(rows[k], weights[k], length, sums);
    }
    AddLastRow(rows[count - 1], weights[count - 1], length, sums, out);
}

// The rows' pass: one target row of width pixels from the columns' pass.
void WeighColumns(const std::uint16_t* __restrict column, const Taps& horizontal, std::uint32_t width,
                  std::uint8_t* __restrict out) {
    constexpr std::uint32_t half = 1u << (kFinalShift - 1);
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint16_t* pixel = column + std::size_t{horizontal.first[x]} * 4;
        const std::uint16_t* weights = horizontal.Weights(x);
        const std::uint32_t count = horizontal.Count(x);
        std::uint32_t sum[4] = {half, half, half, half};
        for (std::uint32_t k = 0; k < count; ++k, pixel += 4) {
            const std::uint32_t w = weights[k];
            for (int c = 0; c < 4; ++c) {
                sum[c] += std::uint32_t{pixel[c]} * w;
            }
        }
        for (int c = 0; c < 4; ++c) {
            out[std::size_t{x} * 4 + c] = static_cast<std::uint8_t>(sum[c] >> kFinalShift);
        }
    }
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

// Separable: each target row is first weighed down from its source rows
// (whole rows at a time), then across from its source columns. Only the rows
// that some target row reads are touched.
void ResampleFiltered(const BgraResampler::View& source, std::uint8_t* target, std::uint32_t width,
                      std::uint32_t height, orlune::ResampleQuality quality) {
    Scratch& scratch = t_scratch;
    MakeTaps(source.width, width, quality, scratch.horizontal);
    MakeTaps(source.height, height, quality, scratch.vertical);
    const Taps& vertical = scratch.vertical;
    const std::size_t length = std::size_t{source.width} * 4;
    scratch.sums.resize(length);
    scratch.column.resize(length);
    std::vector<const std::uint8_t*>& rows = scratch.rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint32_t count = vertical.Count(y);
        rows.resize(count);
        for (std::uint32_t k = 0; k < count; ++k) {
            rows[k] = source.data + std::size_t{vertical.first[y] + k} * source.bytesPerLine;
        }
        WeighRows(rows.data(), vertical.Weights(y), count, length, scratch.sums.data(), scratch.column.data());
        WeighColumns(scratch.column.data(), scratch.horizontal, width, target + std::size_t{y} * width * 4);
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
