#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "ImageTestSupport.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneTile.h"

namespace {

using orlune::test::MakePatternImage;
using orlune::test::PatternPixel;
using orlune::test::PixelAt;
using orlune::test::UsedBytes;

struct RawSizeCase {
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t depth;
    std::uint32_t expected;
};

TEST(OrluneImageTest, RawSizeTakesTheByteQuotientFirstAndRefusesWhatDoesNotFit) {
    const RawSizeCase cases[] = {
        {10, 10, 12, 100}, {10, 10, 32, 400}, {10, 10, 7, 0}, {65535, 65535, 8, 4294836225u}, {65535, 65535, 32, 0},
    };
    for (const RawSizeCase& c : cases) {
        EXPECT_EQ(OrluneImage::GetCbRawSizeFor(c.width, c.height, c.depth), c.expected)
            << c.width << "x" << c.height << "x" << int{c.depth};
    }
}

struct AspectCase {
    std::uint16_t sourceWidth;
    std::uint16_t sourceHeight;
    std::uint16_t boxWidth;
    std::uint16_t boxHeight;
    std::uint16_t width;
    std::uint16_t height;
    float factor;
};

TEST(OrluneImageTest, ScaleSizeByAspectFitsTheSourceIntoTheBox) {
    const AspectCase cases[] = {
        {1920, 1080, 300, 300, 300, 168, 6.4f}, {2880, 1800, 300, 300, 300, 187, 9.6f},
        {1920, 1080, 0, 300, 1920, 1080, 1.0f}, {100, 50, 400, 400, 400, 200, 0.25f},
        {0, 0, 300, 300, 0, 0, 1.0f},
    };
    for (const AspectCase& c : cases) {
        std::uint16_t width = c.boxWidth;
        std::uint16_t height = c.boxHeight;
        EXPECT_FLOAT_EQ(OrluneImage::ScaleSizeByAspect(c.sourceWidth, c.sourceHeight, width, height), c.factor);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST(OrluneImageTest, EmptyWhenNothingIsUsedOrASizeOrTheDepthIsZero) {
    OrluneImage noWidth(0, 5, 32, orlune::eImageRaw, true);
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    ASSERT_TRUE(noWidth.SetPixelData(bytes, 4));
    EXPECT_TRUE(noWidth.IsEmpty());

    OrluneImage noDepth = MakePatternImage(4, 4);
    noDepth.SetPixelDepth(0);
    EXPECT_TRUE(noDepth.IsEmpty());

    const OrluneImage unwritten(10, 10, 32, orlune::eImageRaw, true);
    EXPECT_TRUE(unwritten.IsEmpty());
    EXPECT_GE(unwritten.GetPixelData()->GetCapacity(), 400u);

    const OrluneImage huge(65535, 65535, 32, orlune::eImageRaw, true);
    EXPECT_TRUE(huge.IsEmpty());
    EXPECT_EQ(huge.GetPixelData()->GetCapacity(), 0u);

    EXPECT_FALSE(MakePatternImage(1, 1).IsEmpty());
}

TEST(OrluneImageTest, CreateRawImageCountsTheWholeBufferOrResetsWhenItCannotHaveOne) {
    const OrluneImage image = OrluneImage::CreateRawImage(3, 2, 32, true);
    EXPECT_EQ(image.GetPixelData()->GetLength(), 24u);
    EXPECT_EQ(UsedBytes(image), std::vector<std::uint8_t>(24, 0));

    const OrluneImage tooLarge = OrluneImage::CreateRawImage(65535, 65535, 32, false);
    EXPECT_EQ(tooLarge.GetWidth(), 0);
    EXPECT_EQ(tooLarge.GetHeight(), 0);
    EXPECT_TRUE(tooLarge.IsEmpty());
}

TEST(OrluneImageTest, PrepareDataBufferNeverShrinksAndZeroesTheWholeCapacity) {
    OrluneImage image = MakePatternImage(4, 4);
    image.PrepareDataBuffer(8, true);
    EXPECT_EQ(image.GetPixelData()->GetCapacity(), 64u);
    EXPECT_EQ(image.GetPixelData()->GetLength(), 0u);
    const std::uint8_t* data = image.GetPixelData()->GetData();
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + 64), std::vector<std::uint8_t>(64, 0));
    image.PrepareDataBuffer(100, false);
    EXPECT_EQ(image.GetPixelData()->GetCapacity(), 100u);
}

TEST(OrluneImageTest, CropPartlyOutsideKeepsEachRowInItsPlaceAndZeroesTheRest) {
    // Only 10 columns and 20 rows of the 64 x 64 rectangle lie inside.
    const OrluneImage source = MakePatternImage(100, 50);
    OrluneImage crop(orlune::eImageRaw);
    ASSERT_TRUE(source.GetCroppedImage(90, 30, 64, 64, crop));
    EXPECT_EQ(crop.GetWidth(), 64);
    EXPECT_EQ(crop.GetHeight(), 64);
    EXPECT_EQ(crop.GetPixelData()->GetLength(), 20u * 64 * 4);
    ASSERT_GE(crop.GetPixelData()->GetCapacity(), 64u * 64 * 4);
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            const std::uint32_t expected = (x < 10 && y < 20) ? PatternPixel(90 + x, 30 + y, 0) : 0;
            ASSERT_EQ(PixelAt(crop, x, y), expected) << x << "," << y;
        }
    }
}

TEST(OrluneImageTest, CropBelowTheSourceSucceedsButReportsEmpty) {
    const OrluneImage source = MakePatternImage(100, 50);
    OrluneImage crop(orlune::eImageRaw);
    EXPECT_TRUE(source.GetCroppedImage(0, 50, 64, 64, crop));
    EXPECT_TRUE(crop.IsEmpty());
    EXPECT_TRUE(source.GetCroppedImage(0, 64, 64, 64, crop));
    EXPECT_TRUE(crop.IsEmpty());
}

TEST(OrluneImageTest, CropOfTheWholeImageIsADuplicateThatKeepsTheType) {
    const OrluneImage source = MakePatternImage(16, 8);
    OrluneImage crop(orlune::eImageRaw);
    ASSERT_TRUE(source.GetCroppedImage(0, 0, 16, 8, crop));
    EXPECT_TRUE(crop.IsSimilar(source));
    EXPECT_NE(crop.GetPixelData(), source.GetPixelData());

    OrluneImage jpeg(orlune::eImageJpeg);
    const std::uint8_t stream[3] = {0xFF, 0xD8, 0xFF};
    ASSERT_TRUE(jpeg.SetPixelData(stream, 3));
    jpeg.SetWidth(16);
    jpeg.SetHeight(8);
    OrluneImage copy(orlune::eImageRaw);
    ASSERT_TRUE(jpeg.GetCroppedImage(0, 0, 16, 8, copy));
    EXPECT_EQ(copy.GetType(), orlune::eImageJpeg);
    EXPECT_EQ(UsedBytes(copy), UsedBytes(jpeg));
    // A part of a JPEG stream cannot be cut out.
    EXPECT_FALSE(jpeg.GetCroppedImage(0, 0, 8, 8, copy));
}

TEST(OrluneImageTest, DuplicateAndMoveKeepTheTypeAndMoveLeavesAResetSource) {
    OrluneImage jpeg(orlune::eImageJpeg);
    const std::uint8_t stream[4] = {1, 2, 3, 4};
    ASSERT_TRUE(jpeg.SetPixelData(stream, 4));
    jpeg.SetWidth(2);
    jpeg.SetHeight(2);
    OrluneImage copy(orlune::eImageRaw);
    ASSERT_TRUE(jpeg.Duplicate(copy));
    EXPECT_EQ(copy.GetType(), orlune::eImageJpeg);

    const auto buffer = jpeg.GetPixelData();
    OrluneImage moved(orlune::eImageRaw);
    ASSERT_TRUE(jpeg.MoveTo(moved));
    EXPECT_EQ(moved.GetType(), orlune::eImageJpeg);
    EXPECT_EQ(moved.GetPixelData(), buffer);
    EXPECT_EQ(jpeg.GetType(), orlune::eImageRaw);
    EXPECT_EQ(jpeg.GetWidth(), 0);
    EXPECT_EQ(jpeg.GetHeight(), 0);
    EXPECT_EQ(jpeg.GetPixelDepth(), 32);
    EXPECT_NE(jpeg.GetPixelData(), buffer);

    OrluneImage target = MakePatternImage(2, 2);
    EXPECT_FALSE(jpeg.Duplicate(target));
    EXPECT_FALSE(jpeg.MoveTo(target));
    EXPECT_EQ(target.GetWidth(), 2);
}

TEST(OrluneImageTest, DuplicateIntoAnImageSharingTheBufferCopiesRatherThanEmptying) {
    const OrluneImage source = MakePatternImage(8, 8);
    OrluneImage sharing(static_cast<const IOrluneImage&>(source));
    ASSERT_EQ(sharing.GetPixelData(), source.GetPixelData());
    ASSERT_TRUE(source.Duplicate(sharing));
    EXPECT_TRUE(sharing.IsSimilar(source));
    EXPECT_NE(sharing.GetPixelData(), source.GetPixelData());
}

TEST(OrluneImageTest, SimilarOnlyForRawImagesWhoseBuffersHoldTheirPixels) {
    const OrluneImage a = MakePatternImage(8, 8);
    OrluneImage b = MakePatternImage(8, 8);
    EXPECT_TRUE(a.IsSimilar(b));
    b.GetPixelData()->GetData()[100] ^= 1;
    EXPECT_FALSE(a.IsSimilar(b));

    // A width changed alone describes more pixels than the buffer holds.
    OrluneImage widened = MakePatternImage(8, 8);
    widened.SetWidth(200);
    OrluneImage widenedToo = MakePatternImage(8, 8);
    widenedToo.SetWidth(200);
    EXPECT_FALSE(widened.IsSimilar(widenedToo));

    OrluneImage jpegA(a);
    jpegA.SetType(orlune::eImageJpeg);
    OrluneImage jpegB(a);
    jpegB.SetType(orlune::eImageJpeg);
    EXPECT_FALSE(jpegA.IsSimilar(jpegB));
}

TEST(OrluneImageTest, CombineOntoAnEmptyImageLeavesTheUncoveredColumnsZero) {
    const OrluneImage empty(orlune::eImageRaw);
    const OrluneImage piece = MakePatternImage(100, 50);
    OrluneImage combined(orlune::eImageRaw);
    ASSERT_TRUE(empty.GetCombinedImage(piece, 20, 0, combined));
    EXPECT_EQ(combined.GetWidth(), 120);
    EXPECT_EQ(combined.GetHeight(), 50);
    EXPECT_EQ(combined.GetPixelData()->GetLength(), 120u * 50 * 4);
    for (std::uint32_t y = 0; y < 50; y += 7) {
        EXPECT_EQ(PixelAt(combined, 19, y), 0u);
        EXPECT_EQ(PixelAt(combined, 20, y), PatternPixel(0, y, 0));
        EXPECT_EQ(PixelAt(combined, 119, y), PatternPixel(99, y, 0));
    }
}

TEST(OrluneImageTest, CombineRefusesOtherDepthsAndCanvasesBeyondSixteenBits) {
    const OrluneImage base = MakePatternImage(10, 10);
    OrluneImage combined(orlune::eImageRaw);
    const OrluneImage wide = MakePatternImage(100, 1);
    EXPECT_FALSE(base.GetCombinedImage(wide, 65500, 0, combined));
    EXPECT_FALSE(base.GetCombinedImage(wide, 0, 65535, combined));
    OrluneImage shallow = OrluneImage::CreateRawImage(10, 10, 24, true);
    EXPECT_FALSE(base.GetCombinedImage(shallow, 10, 0, combined));
    EXPECT_TRUE(combined.IsEmpty());
}

TEST(OrluneImageTest, CollatePlacesThePieceClippedAtTheCanvasEdges) {
    OrluneImage canvas = OrluneImage::CreateRawImage(20, 10, 32, true);
    OrluneImage piece = MakePatternImage(8, 8);
    ASSERT_TRUE(canvas.CollateOn(piece, 16, 6, 0, 0));
    EXPECT_EQ(PixelAt(canvas, 16, 6), PatternPixel(0, 0, 0));
    EXPECT_EQ(PixelAt(canvas, 19, 9), PatternPixel(3, 3, 0));
    EXPECT_EQ(PixelAt(canvas, 15, 6), 0u);
    EXPECT_EQ(PixelAt(canvas, 16, 5), 0u);

    OrluneImage before(orlune::eImageRaw);
    ASSERT_TRUE(canvas.Duplicate(before));
    EXPECT_TRUE(canvas.CollateOn(piece, 20, 0, 0, 0));
    EXPECT_TRUE(canvas.IsSimilar(before));
    EXPECT_FALSE(canvas.CollateOn(piece, 21, 0, 0, 0));
    EXPECT_FALSE(canvas.CollateOn(piece, 0, 11, 0, 0));

    // A width and height below the piece's take only that part.
    OrluneImage part = OrluneImage::CreateRawImage(20, 10, 32, true);
    ASSERT_TRUE(part.CollateOn(piece, 0, 0, 2, 3));
    EXPECT_EQ(PixelAt(part, 1, 2), PatternPixel(1, 2, 0));
    EXPECT_EQ(PixelAt(part, 2, 2), 0u);
    EXPECT_EQ(PixelAt(part, 1, 3), 0u);
}

TEST(OrluneImageTest, CollateRefusesAPieceWhoseBufferDoesNotHoldItsPixels) {
    OrluneImage canvas = OrluneImage::CreateRawImage(20, 10, 32, true);
    OrluneImage piece = MakePatternImage(4, 4);
    piece.SetHeight(400);
    EXPECT_FALSE(canvas.CollateOn(piece, 0, 0, 0, 0));
    OrluneImage shallow = OrluneImage::CreateRawImage(4, 4, 24, true);
    EXPECT_FALSE(canvas.CollateOn(shallow, 0, 0, 0, 0));
}

TEST(OrluneImageTest, SaveToFileWritesTheUsedBytesAndNothingForAnEmptyImage) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("orlune-image-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string emptyPath = (folder / "empty.bin").string();
    EXPECT_FALSE(OrluneImage(orlune::eImageRaw).SaveToFile(emptyPath));
    EXPECT_FALSE(std::filesystem::exists(emptyPath));

    const OrluneImage image = MakePatternImage(3, 3);
    const std::string path = (folder / "image.bin").string();
    ASSERT_TRUE(image.SaveToFile(path));
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, UsedBytes(image));
    EXPECT_FALSE(image.SaveToFile((folder / "missing" / "image.bin").string()));
    std::filesystem::remove_all(folder);
}

TEST(OrluneImageTest, MovingATileCarriesItsGridPosition) {
    OrluneTile tile(orlune::eImageJpeg);
    tile.SetGridRow(3);
    tile.SetGridCol(-2);
    OrluneTile moved(std::move(tile));
    EXPECT_EQ(moved.GetGridRow(), 3);
    EXPECT_EQ(moved.GetGridCol(), -2);
    EXPECT_EQ(moved.GetType(), orlune::eImageJpeg);
    EXPECT_EQ(tile.GetGridRow(), 0);  // NOLINT(bugprone-use-after-move): the moved-from state is the contract
    EXPECT_EQ(tile.GetType(), orlune::eImageRaw);
}

TEST(OrluneImageDeathTest, WritingIntoTheImageItselfStopsTheProcess) {
    OrluneImage image = MakePatternImage(2, 2);
    EXPECT_DEATH(image.Duplicate(image), "&imgCopyTo != this");
    EXPECT_DEATH(image.CollateOn(image, 0, 0, 0, 0), "&img != this");
}

}  // namespace
