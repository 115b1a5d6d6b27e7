#include <gtest/gtest.h>

#include <cstdlib>

#include "ImageTestSupport.h"
#include "OrluneJpegHandle.h"
#include "OrluneMemoryBuffer.h"

namespace {

using orlune::test::MakePatternImage;
using orlune::test::PixelAt;
using orlune::test::UsedBytes;

OrluneImage Encode(const OrluneImage& raw, std::uint8_t quality) {
    OrluneImage jpeg(orlune::eImageJpeg);
    EXPECT_TRUE(raw.GetAsJpeg(quality, jpeg));
    return jpeg;
}

TEST(OrluneJpegTest, RoundTripAtQuality75KeepsSizeDepthAndPixelsClose) {
    const OrluneImage raw = MakePatternImage(64, 48);
    const OrluneImage jpeg = Encode(raw, 75);
    EXPECT_EQ(jpeg.GetType(), orlune::eImageJpeg);
    EXPECT_EQ(jpeg.GetWidth(), 64);
    EXPECT_EQ(jpeg.GetHeight(), 48);
    EXPECT_EQ(jpeg.GetPixelDepth(), 32);
    ASSERT_GT(jpeg.GetPixelData()->GetLength(), 2u);
    EXPECT_EQ(jpeg.GetPixelData()->GetData()[0], 0xFF);
    EXPECT_EQ(jpeg.GetPixelData()->GetData()[1], 0xD8);

    const orlune::JpegHandle decompressor = orlune::MakeJpegDecompressor();
    OrluneImage decoded(orlune::eImageRaw);
    ASSERT_TRUE(jpeg.GetRawFromJpeg(decompressor.get(), decoded));
    EXPECT_EQ(decoded.GetType(), orlune::eImageRaw);
    ASSERT_EQ(decoded.GetWidth(), 64);
    ASSERT_EQ(decoded.GetHeight(), 48);
    EXPECT_EQ(decoded.GetPixelData()->GetLength(), 64u * 48 * 4);
    long total = 0;
    for (std::uint32_t y = 0; y < 48; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            const std::uint32_t a = PixelAt(raw, x, y);
            const std::uint32_t b = PixelAt(decoded, x, y);
            for (int c = 0; c < 3; ++c) {
                const int diff =
                    std::abs(static_cast<int>((a >> (8 * c)) & 0xFF) - static_cast<int>((b >> (8 * c)) & 0xFF));
                ASSERT_LE(diff, 24) << x << "," << y << " channel " << c;
                total += diff;
            }
            ASSERT_EQ(b >> 24, 0xFFu);
        }
    }
    EXPECT_LT(static_cast<double>(total) / (64 * 48 * 3), 3.0);
}

TEST(OrluneJpegTest, QualityAbove100EncodesAs100) {
    const OrluneImage raw = MakePatternImage(32, 32, 5);
    EXPECT_EQ(UsedBytes(Encode(raw, 255)), UsedBytes(Encode(raw, 100)));
    EXPECT_NE(UsedBytes(Encode(raw, 75)), UsedBytes(Encode(raw, 100)));
}

TEST(OrluneJpegTest, EncodingAJpegImageLeavesTheTargetAsItWas) {
    const OrluneImage jpeg = Encode(MakePatternImage(16, 16), 75);
    OrluneImage target = MakePatternImage(2, 2);
    EXPECT_TRUE(jpeg.GetAsJpeg(75, target));
    EXPECT_EQ(target.GetType(), orlune::eImageRaw);
    EXPECT_EQ(target.GetWidth(), 2);
}

TEST(OrluneJpegTest, EncodingRefusesPicturesTheEncoderWouldReadBeyond) {
    const orlune::JpegHandle compressor = orlune::MakeJpegCompressor();
    OrluneImage shallow = OrluneImage::CreateRawImage(16, 16, 24, true);
    OrluneImage widened = MakePatternImage(16, 16);
    widened.SetWidth(1000);
    OrluneImage target(orlune::eImageRaw);
    EXPECT_FALSE(shallow.GetAsJpeg(compressor.get(), 75, target));
    EXPECT_FALSE(widened.GetAsJpeg(compressor.get(), 75, target));
    EXPECT_FALSE(MakePatternImage(16, 16).GetAsJpeg(nullptr, 75, target));
    // The library refuses a quality above 100 when it is passed on unchanged.
    EXPECT_FALSE(MakePatternImage(16, 16).GetAsJpeg(compressor.get(), 101, target));
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_EQ(target.GetType(), orlune::eImageRaw);
}

struct HostileCase {
    const char* name;
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t depth;
    bool garbage;
};

TEST(OrluneJpegTest, DecodingRefusesStreamsThatDoNotMatchWhatTheImageRecords) {
    const OrluneImage valid = Encode(MakePatternImage(64, 64), 75);
    const HostileCase cases[] = {
        {"depth 8", 64, 64, 8, false},           {"depth 24", 64, 64, 24, false}, {"width 65535", 65535, 64, 32, false},
        {"both 65535", 65535, 65535, 32, false}, {"smaller", 32, 64, 32, false},  {"not a stream", 64, 64, 32, true},
    };
    const orlune::JpegHandle decompressor = orlune::MakeJpegDecompressor();
    for (const HostileCase& c : cases) {
        OrluneImage jpeg(orlune::eImageJpeg);
        if (c.garbage) {
            const std::uint8_t bytes[16] = {0xFF, 0xD8, 0xFF, 0xC0, 0, 0x11, 8, 0xFF, 0xFF, 0xFF, 0xFF, 3};
            ASSERT_TRUE(jpeg.SetPixelData(bytes, sizeof(bytes)));
        } else {
            ASSERT_TRUE(valid.Duplicate(jpeg));
        }
        jpeg.SetWidth(c.width);
        jpeg.SetHeight(c.height);
        jpeg.SetPixelDepth(c.depth);
        OrluneImage decoded(orlune::eImageRaw);
        EXPECT_FALSE(jpeg.GetRawFromJpeg(decompressor.get(), decoded)) << c.name;
        EXPECT_TRUE(decoded.IsEmpty()) << c.name;
    }
    OrluneImage decoded(orlune::eImageRaw);
    EXPECT_FALSE(valid.GetRawFromJpeg(nullptr, decoded));
    EXPECT_FALSE(MakePatternImage(4, 4).GetRawFromJpeg(decompressor.get(), decoded));
}

}  // namespace
