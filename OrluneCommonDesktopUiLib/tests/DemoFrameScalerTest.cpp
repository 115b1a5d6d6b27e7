#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "BgraResampler.h"
#include "DemoFrameScaler.h"

namespace {

// Noise, so that neighbours differ as much as they can.
QImage NoiseFrame(int width, int height, std::uint32_t seed, QImage::Format format = QImage::Format_RGB32) {
    QImage frame(width, height, format);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(frame.scanLine(y));
        for (int x = 0; x < width; ++x) {
            row[x] = random() | 0xFF000000u;
        }
    }
    return frame;
}

// The project's bilinear resampler on the same frame.
QImage Bilinear(const QImage& frame, QSize size) {
    QImage out(size, QImage::Format_RGB32);
    const Platform::BgraResampler::View view{frame.constBits(), static_cast<std::uint32_t>(frame.width()),
                                             static_cast<std::uint32_t>(frame.height()),
                                             static_cast<std::size_t>(frame.bytesPerLine())};
    EXPECT_TRUE(Platform::BgraResampler::Resample(view, out.bits(), static_cast<std::uint32_t>(size.width()),
                                                  static_cast<std::uint32_t>(size.height()), orlune::eResampleLow,
                                                  true));
    return out;
}

// The largest difference of any channel between two pictures of one size.
int LargestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* rowA = a.constScanLine(y);
        const uchar* rowB = b.constScanLine(y);
        for (int i = 0; i < a.width() * 4; ++i) {
            largest = std::max(largest, std::abs(rowA[i] - rowB[i]));
        }
    }
    return largest;
}

// The weights are 7 and 8 bits against the resampler's 14, so a pixel may be
// off by a little more than rounding; a wrong neighbour or weight is off by far more.
TEST(DemoFrameScalerTest, StaysCloseToTheBilinearResampler) {
    struct Case {
        const char* name;
        QSize source;
        QSize target;
    };
    const Case cases[] = {
        {"a full-HD frame into a 1280 x 720 window", {1920, 1080}, {1280, 720}},
        {"odd sizes, down", {37, 23}, {11, 7}},
        {"up", {5, 3}, {17, 9}},
        {"one column and one row", {1, 1}, {3, 2}},
        {"one row down", {9, 1}, {4, 1}},
        {"narrower only", {64, 16}, {33, 16}},
    };
    for (const Case& c : cases) {
        const QImage frame = NoiseFrame(c.source.width(), c.source.height(), 7);
        const QImage expected = Bilinear(frame, c.target);
        for (const bool bWide : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (bWide ? ", widest vectors" : ", 128-bit vectors"));
            orlune::CDemoFrameScaler scaler(bWide);
            QImage scaled;
            ASSERT_TRUE(scaler.Scale(frame, c.target, scaled));
            ASSERT_EQ(scaled.size(), c.target);
            EXPECT_EQ(scaled.format(), QImage::Format_RGB32);
            EXPECT_LE(LargestDifference(scaled, expected), 2);
        }
    }
}

TEST(DemoFrameScalerTest, FlatAreasStayFlatAndTheSameSizeIsACopy) {
    QImage flat(23, 13, QImage::Format_RGB32);
    flat.fill(QColor(12, 200, 77));
    orlune::CDemoFrameScaler scaler;
    QImage scaled;
    ASSERT_TRUE(scaler.Scale(flat, QSize(9, 5), scaled));
    QImage expected(9, 5, QImage::Format_RGB32);
    expected.fill(QColor(12, 200, 77));
    EXPECT_EQ(LargestDifference(scaled, expected), 0);

    const QImage noise = NoiseFrame(19, 6, 3);
    ASSERT_TRUE(scaler.Scale(noise, noise.size(), scaled));
    EXPECT_EQ(LargestDifference(scaled, noise), 0);
}

TEST(DemoFrameScalerTest, HonoursBytesPerLineAndMakesPixelsOpaque) {
    // Three pixels a row, each row followed by a pixel of padding, alpha zero.
    std::vector<std::uint32_t> pixels(4 * 4, 0x00FFFFFFu);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = (i % 4 == 3) ? 0xFFFFFFFFu : 0x00102030u;
    }
    const QImage padded(reinterpret_cast<const uchar*>(pixels.data()), 3, 4, 16, QImage::Format_ARGB32);
    orlune::CDemoFrameScaler scaler;
    QImage scaled;
    ASSERT_TRUE(scaler.Scale(padded, QSize(2, 3), scaled));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(scaled.pixel(x, y), 0xFF102030u) << x << ", " << y;
        }
    }
}

TEST(DemoFrameScalerTest, ATargetOfAnotherSizeIsRemadeAndTheSameSizeReused) {
    const QImage frame = NoiseFrame(40, 30, 11);
    orlune::CDemoFrameScaler scaler;
    QImage scaled;
    ASSERT_TRUE(scaler.Scale(frame, QSize(20, 15), scaled));
    const uchar* first = scaled.constBits();
    ASSERT_TRUE(scaler.Scale(NoiseFrame(40, 30, 12), QSize(20, 15), scaled));
    EXPECT_EQ(scaled.constBits(), first);
    // Another size after the first: the taps follow.
    ASSERT_TRUE(scaler.Scale(frame, QSize(13, 9), scaled));
    orlune::CDemoFrameScaler fresh;
    QImage expected;
    ASSERT_TRUE(fresh.Scale(frame, QSize(13, 9), expected));
    EXPECT_EQ(LargestDifference(scaled, expected), 0);
}

// The sender's screen changes size while the window keeps its own: the
// taps follow the new source, and nothing of the old one is read.
TEST(DemoFrameScalerTest, ANewSourceSizeIntoTheSameTargetRemakesTheTaps) {
    orlune::CDemoFrameScaler scaler;
    QImage scaled;
    ASSERT_TRUE(scaler.Scale(NoiseFrame(40, 30, 21), QSize(13, 9), scaled));
    // Each source row in a colour of its own, the same across, so that a
    // row taken from the wrong place shows.
    QImage smaller(20, 15, QImage::Format_RGB32);
    for (int y = 0; y < smaller.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(smaller.scanLine(y));
        std::fill(row, row + smaller.width(), 0xFF000000u | static_cast<std::uint32_t>(y * 17) << 8);
    }
    ASSERT_TRUE(scaler.Scale(smaller, QSize(13, 9), scaled));
    ASSERT_EQ(scaled.size(), QSize(13, 9));
    EXPECT_LE(LargestDifference(scaled, Bilinear(smaller, QSize(13, 9))), 2);
    // And back to a larger source: every row of it is reached.
    const QImage larger = NoiseFrame(52, 40, 22);
    ASSERT_TRUE(scaler.Scale(larger, QSize(13, 9), scaled));
    EXPECT_LE(LargestDifference(scaled, Bilinear(larger, QSize(13, 9))), 2);
}

TEST(DemoFrameScalerTest, RefusesWhatItCannotScale) {
    orlune::CDemoFrameScaler scaler;
    QImage scaled;
    EXPECT_FALSE(scaler.Scale(QImage(), QSize(4, 4), scaled));
    EXPECT_FALSE(scaler.Scale(NoiseFrame(4, 4, 1), QSize(0, 4), scaled));
    EXPECT_FALSE(scaler.Scale(NoiseFrame(4, 4, 1), QSize(4, -1), scaled));
    EXPECT_FALSE(scaler.Scale(QImage(4, 4, QImage::Format_RGB16), QSize(2, 2), scaled));
}

}  // namespace
