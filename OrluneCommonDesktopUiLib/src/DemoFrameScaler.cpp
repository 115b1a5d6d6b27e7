#include "DemoFrameScaler.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORLUNE_SCALER_AVX2 1
#endif

namespace orlune {

namespace {

// Weights down are 7-bit, so that a weighed channel (at most 255 x 128)
// stays a signed 16-bit value; weights across are 8-bit. A pixel's sum has
// kRowBits + kColumnBits bits below the unit before it is rounded.
constexpr int kRowBits = 7;
constexpr int kColumnBits = 8;
constexpr std::uint32_t kRowOne = 1u << kRowBits;
constexpr std::uint32_t kColumnOne = 1u << kColumnBits;
constexpr int kFinalShift = kRowBits + kColumnBits;
constexpr std::uint32_t kOpaque = 0xFF000000u;

#if defined(ORLUNE_SCALER_AVX2)
// The same passes 16 channels or 4 pixels at a time, on processors that have
// AVX2; each returns how far it got, the rest is left to the narrower passes.
__attribute__((target("avx2"))) std::size_t WeighRowsAvx2(const std::uint8_t* row0, const std::uint8_t* row1,
                                                          std::uint16_t w0, std::uint16_t w1, std::size_t length,
                                                          std::uint16_t* out) {
    const __m256i weight0 = _mm256_set1_epi16(static_cast<short>(w0));
    const __m256i weight1 = _mm256_set1_epi16(static_cast<short>(w1));
    std::size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + i)));
        const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + i)));
        const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(a, weight0), _mm256_mullo_epi16(b, weight1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), sum);
    }
    return i;
}

// Two pixels weighed across, one in each 128-bit lane.
__attribute__((target("avx2"))) inline __m256i WeighTwoAvx2(const std::uint16_t* column, std::uint32_t offset0,
                                                            std::uint32_t offset1, std::uint32_t weights0,
                                                            std::uint32_t weights1) {
    const __m256i pair = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(column + offset0))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + offset1)), 1);
    const __m256i mixed = _mm256_unpacklo_epi16(pair, _mm256_unpackhi_epi64(pair, pair));
    const __m256i weights = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_set1_epi32(static_cast<int>(weights0))),
                                                    _mm_set1_epi32(static_cast<int>(weights1)), 1);
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(mixed, weights), _mm256_set1_epi32(1 << (kFinalShift - 1)));
    return _mm256_srli_epi32(sum, kFinalShift);
}

__attribute__((target("avx2"))) std::uint32_t WeighColumnsAvx2(const std::uint16_t* column,
                                                               const std::uint32_t* offsets,
                                                               const std::uint32_t* weights, std::uint32_t width,
                                                               std::uint32_t* pixels) {
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
    std::uint32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        // Lanes (x, x + 2) and (x + 1, x + 3): packed, the low lane holds
        // x and x + 1, the high one x + 2 and x + 3.
        const __m256i even = WeighTwoAvx2(column, offsets[x], offsets[x + 2], weights[x], weights[x + 2]);
        const __m256i odd = WeighTwoAvx2(column, offsets[x + 1], offsets[x + 3], weights[x + 1], weights[x + 3]);
        const __m256i words = _mm256_packs_epi32(even, odd);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + x), _mm_or_si128(_mm256_castsi256_si128(bytes), opaque));
    }
    return x;
}
#endif

}  // namespace

CDemoFrameScaler::CDemoFrameScaler(bool bWideVectors) {
#if defined(ORLUNE_SCALER_AVX2)
    m_bWideVectors = bWideVectors && __builtin_cpu_supports("avx2") != 0;
#else
    static_cast<void>(bWideVectors);
#endif
}

void CDemoFrameScaler::MakeTaps(std::uint32_t sourceSize, std::uint32_t targetSize, std::uint32_t unit,
                                std::vector<Tap>& taps) {
    taps.resize(targetSize);
    const double scale = static_cast<double>(sourceSize) / targetSize;
    for (std::uint32_t t = 0; t < targetSize; ++t) {
        const double f = std::clamp((t + 0.5) * scale - 0.5, 0.0, static_cast<double>(sourceSize - 1));
        const auto first = static_cast<std::uint32_t>(f);
        taps[t].first = first;
        taps[t].weight = static_cast<std::uint32_t>(std::lround((f - first) * unit));
    }
}

void CDemoFrameScaler::WeighRows(const std::uint8_t* row0, const std::uint8_t* row1, std::uint32_t weight,
                                 std::size_t length) {
    std::uint16_t* out = m_column.data();
    const auto w0 = static_cast<std::uint16_t>(kRowOne - weight);
    const auto w1 = static_cast<std::uint16_t>(weight);
    std::size_t i = 0;
#if defined(ORLUNE_SCALER_AVX2)
    if (m_bWideVectors) {
        i = WeighRowsAvx2(row0, row1, w0, w1, length, out);
    }
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i weight0 = _mm_set1_epi16(static_cast<short>(w0));
    const __m128i weight1 = _mm_set1_epi16(static_cast<short>(w1));
    for (; i + 16 <= length; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + i));
        const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), weight0),
                                         _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), weight1));
        const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), weight0),
                                         _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), weight1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), hi);
    }
#endif
    for (; i < length; ++i) {
        out[i] = static_cast<std::uint16_t>(row0[i] * w0 + row1[i] * w1);
    }
    // The last pixel repeated: the pass across may read one beyond the row.
    std::copy(out + length - 4, out + length, out + length);
}

void CDemoFrameScaler::WeighColumns(std::uint32_t width, std::uint8_t* out) const {
    const std::uint16_t* column = m_column.data();
    auto* pixels = reinterpret_cast<std::uint32_t*>(out);
    std::uint32_t x = 0;
#if defined(ORLUNE_SCALER_AVX2)
    if (m_bWideVectors) {
        x = WeighColumnsAvx2(column, m_acrossOffsets.data(), m_acrossWeights.data(), width, pixels);
    }
#endif
#if defined(__SSE2__)
    const __m128i round = _mm_set1_epi32(1 << (kFinalShift - 1));
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
    // Both neighbours' channels (8 x 16 bits) interleaved, so that one
    // multiply-add weighs them: first0 first1 ... with the weights w0 w1 ...
    const auto weigh = [&](std::uint32_t t) {
        const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + m_acrossOffsets[t]));
        const __m128i mixed = _mm_unpacklo_epi16(pair, _mm_unpackhi_epi64(pair, pair));
        const __m128i sum = _mm_madd_epi16(mixed, _mm_set1_epi32(static_cast<int>(m_acrossWeights[t])));
        return _mm_srli_epi32(_mm_add_epi32(sum, round), kFinalShift);
    };
    for (; x + 2 <= width; x += 2) {
        const __m128i both = _mm_packs_epi32(weigh(x), weigh(x + 1));
        const __m128i bytes = _mm_or_si128(_mm_packus_epi16(both, both), opaque);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels + x), bytes);
    }
#endif
    for (; x < width; ++x) {
        const std::uint16_t* pair = column + std::size_t{m_across[x].first} * 4;
        const std::uint32_t w1 = m_across[x].weight;
        const std::uint32_t w0 = kColumnOne - w1;
        std::uint32_t pixel = kOpaque;
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t sum = pair[c] * w0 + pair[c + 4] * w1 + (1u << (kFinalShift - 1));
            pixel |= std::min<std::uint32_t>(sum >> kFinalShift, 255u) << (8 * c);
        }
        pixels[x] = pixel;
    }
}

bool CDemoFrameScaler::Scale(const QImage& source, const QSize& size, QImage& target) {
    if (source.isNull() || source.depth() != 32 || size.isEmpty()) {
        return false;
    }
    if (target.size() != size || target.format() != QImage::Format_RGB32) {
        target = QImage(size, QImage::Format_RGB32);
        if (target.isNull()) {
            return false;
        }
    }
    const auto sourceWidth = static_cast<std::uint32_t>(source.width());
    const auto sourceHeight = static_cast<std::uint32_t>(source.height());
    const auto width = static_cast<std::uint32_t>(size.width());
    const auto height = static_cast<std::uint32_t>(size.height());
    if (source.size() != m_sizeSource || size != m_sizeTarget) {
        MakeTaps(sourceWidth, width, kColumnOne, m_across);
        MakeTaps(sourceHeight, height, kRowOne, m_down);
        m_acrossWeights.resize(width);
        m_acrossOffsets.resize(width);
        for (std::uint32_t x = 0; x < width; ++x) {
            m_acrossOffsets[x] = m_across[x].first * 4;
            const std::uint32_t w1 = m_across[x].weight;
            m_acrossWeights[x] = (w1 << 16) | (kColumnOne - w1);
        }
        m_column.resize((std::size_t{sourceWidth} + 1) * 4);
        m_sizeSource = source.size();
        m_sizeTarget = size;
    }
    const std::size_t length = std::size_t{sourceWidth} * 4;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint32_t first = m_down[y].first;
        const std::uint32_t second = std::min(first + 1, sourceHeight - 1);
        WeighRows(source.constScanLine(static_cast<int>(first)), source.constScanLine(static_cast<int>(second)),
                  m_down[y].weight, length);
        WeighColumns(width, target.scanLine(static_cast<int>(y)));
    }
    return true;
}

}  // namespace orlune
