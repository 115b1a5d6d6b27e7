#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ImageTestSupport.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneTile.h"
#include "TilesJoiner.h"

namespace {

using orlune::test::MakePatternImage;
using orlune::test::PixelAt;
using orlune::test::UsedBytes;

// A JPEG tile of a pattern at the given grid place.
std::shared_ptr<IOrluneTile> MakeTile(std::int8_t row, std::int8_t column, std::uint16_t size = 64,
                                      std::uint32_t seed = 9) {
    const OrluneImage raw = MakePatternImage(size, size, seed);
    auto tile = std::make_shared<OrluneTile>(orlune::eImageJpeg);
    EXPECT_TRUE(raw.GetAsJpeg(75, *tile));
    tile->SetGridRow(row);
    tile->SetGridCol(column);
    return tile;
}

// What the tile decodes to on its own.
OrluneImage Decoded(const std::shared_ptr<IOrluneTile>& tile) {
    const orlune::JpegHandle decompressor = orlune::MakeJpegDecompressor();
    OrluneImage raw(orlune::eImageRaw);
    EXPECT_TRUE(OrluneImage(static_cast<const IOrluneImage&>(*tile)).GetRawFromJpeg(decompressor.get(), raw));
    return raw;
}

// A tile's stream as bytes of their own.
std::vector<std::uint8_t> TileBytes(const std::shared_ptr<IOrluneTile>& tile) {
    const auto stream = tile->GetPixelData();
    return {stream->GetData(), stream->GetData() + stream->GetLength()};
}

// Where the stream's frame header (its SOF0 marker) starts; the size when
// there is none.
std::size_t FrameHeaderAt(const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t frameHeader[] = {0xFF, 0xC0};
    return static_cast<std::size_t>(
        std::search(bytes.begin(), bytes.end(), std::begin(frameHeader), std::end(frameHeader)) - bytes.begin());
}

TEST(TilesJoinerTest, ATileLandsAtItsGridPlace) {
    CTilesJoiner joiner;
    ASSERT_TRUE(joiner.Init(1920, 1088, 0, 0, 32, orlune::Rect{}));
    const auto tile = MakeTile(2, 3);
    ASSERT_TRUE(joiner.UpdateTile(tile));
    const auto frame = joiner.GetFrameCopy();
    ASSERT_TRUE(frame);
    const OrluneImage expected = Decoded(tile);
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            ASSERT_EQ(PixelAt(*frame, 192 + x, 128 + y), PixelAt(expected, x, y));
        }
    }
    EXPECT_EQ(PixelAt(*frame, 191, 128), 0u);
    EXPECT_EQ(PixelAt(*frame, 192, 127), 0u);
}

TEST(TilesJoinerTest, ATileReachingPastTheEdgesIsClipped) {
    CTilesJoiner joiner;
    ASSERT_TRUE(joiner.Init(100, 100, 0, 0, 32, orlune::Rect{}));
    const auto tile = MakeTile(1, 1);
    ASSERT_TRUE(joiner.UpdateTile(tile));
    const auto frame = joiner.GetFrameCopy();
    EXPECT_EQ(PixelAt(*frame, 99, 99), PixelAt(Decoded(tile), 35, 35));
}

TEST(TilesJoinerTest, TheClipRectangleChoosesWhatACopyShows) {
    CTilesJoiner joiner;
    ASSERT_TRUE(joiner.Init(1920, 1088, 0, 0, 32, orlune::Rect{}));
    auto whole = joiner.GetFrameCopy();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->GetWidth(), 1920);
    EXPECT_EQ(whole->GetHeight(), 1088);

    ASSERT_TRUE(joiner.Init(1920, 1088, 0, 0, 32, orlune::Rect{0, 0, 1920, 1080}));
    ASSERT_TRUE(joiner.UpdateTile(MakeTile(16, 0)));
    const auto visible = joiner.GetFrameCopy();
    ASSERT_TRUE(visible);
    EXPECT_EQ(visible->GetWidth(), 1920);
    EXPECT_EQ(visible->GetHeight(), 1080);
    EXPECT_EQ(visible->GetPixelData()->GetLength(), 1920u * 1080 * 4);

    // A rectangle reaching beyond the frame is cut at its edges.
    ASSERT_TRUE(joiner.Init(1920, 1088, 0, 0, 32, orlune::Rect{1900, 1000, 32000, 32000}));
    const auto corner = joiner.GetFrameCopy();
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->GetWidth(), 20);
    EXPECT_EQ(corner->GetHeight(), 88);
}

TEST(TilesJoinerTest, TheOriginMovesTheClipRectangleOverTheFrame) {
    CTilesJoiner joiner;
    ASSERT_TRUE(joiner.Init(128, 128, 32, 16, 32, orlune::Rect{0, 0, 64, 64}));
    const auto tile = MakeTile(0, 0);
    ASSERT_TRUE(joiner.UpdateTile(tile));
    const auto copy = joiner.GetFrameCopy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetWidth(), 64);
    EXPECT_EQ(copy->GetHeight(), 64);
    const OrluneImage expected = Decoded(tile);
    EXPECT_EQ(PixelAt(*copy, 0, 0), PixelAt(expected, 32, 16));
    EXPECT_EQ(PixelAt(*copy, 31, 47), PixelAt(expected, 63, 63));
    EXPECT_EQ(PixelAt(*copy, 32, 48), 0u);
}

TEST(TilesJoinerTest, OriginPacksBothValuesCutToSixteenBits) {
    CTilesJoiner joiner;
    ASSERT_TRUE(joiner.Init(64, 64, 70000, 5, 32, orlune::Rect{}));
    EXPECT_EQ(joiner.GetOrigin(), 5u * 65536 + 4464);
}

TEST(TilesJoinerTest, TheSameGeometryKeepsThePixelsAndARefusedOneKeepsTheFrame) {
    CTilesJoiner joiner;
    ASSERT_TRUE(joiner.Init(128, 128, 0, 0, 32, orlune::Rect{}));
    const auto tile = MakeTile(0, 0);
    ASSERT_TRUE(joiner.UpdateTile(tile));
    const std::vector<std::uint8_t> before = UsedBytes(*joiner.GetFrameCopy());
    ASSERT_TRUE(joiner.Init(128, 128, 0, 0, 32, orlune::Rect{}));
    EXPECT_EQ(UsedBytes(*joiner.GetFrameCopy()), before);
    EXPECT_FALSE(joiner.Init(0, 128, 0, 0, 32, orlune::Rect{}));
    EXPECT_EQ(UsedBytes(*joiner.GetFrameCopy()), before);
    // Another geometry starts black.
    ASSERT_TRUE(joiner.Init(128, 64, 0, 0, 32, orlune::Rect{}));
    EXPECT_EQ(UsedBytes(*joiner.GetFrameCopy()), std::vector<std::uint8_t>(128 * 64 * 4, 0));
    EXPECT_TRUE(joiner.Reset());
    EXPECT_FALSE(joiner.GetFrameCopy());
    EXPECT_FALSE(joiner.UpdateTile(tile));
}

// A tile reaching past the frame's edges is decoded on its own first, into
// a picture of the tile's own size: the side limit bounds that picture,
// whatever the frame's size.
TEST(TilesJoinerTest, ATileLargerThanTheSideLimitIsRefusedEvenWhenItsStreamMatches) {
    CTilesJoiner joiner;
    ASSERT_TRUE(joiner.Init(1000, 1000, 0, 0, 32, orlune::Rect{}));
    EXPECT_TRUE(joiner.UpdateTile(MakeTile(0, 0, 1024)));
    const std::vector<std::uint8_t> before = UsedBytes(*joiner.GetFrameCopy());
    EXPECT_FALSE(joiner.UpdateTile(MakeTile(0, 0, 1024 + 1, 3)));
    EXPECT_EQ(UsedBytes(*joiner.GetFrameCopy()), before);
}

struct InitCase {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    std::uint16_t depth;
    orlune::Rect clip;
};

TEST(TilesJoinerTest, HostileGeometriesAreRefused) {
    const InitCase cases[] = {
        {"depth 8", 64, 64, 8, {}},
        {"depth 24", 64, 64, 24, {}},
        {"depth 256", 64, 64, 256, {}},
        {"width 65535", 65535, 64, 32, {}},
        {"65535 x 16385", 65535, 16385, 32, {}},
        {"70000 wide", 70000, 10, 32, {}},
        {"beyond the byte cap", 16384, 16384, 32, {}},
        {"zero height", 64, 0, 32, {}},
        {"reversed clip", 64, 64, 32, orlune::Rect{10, 0, 5, 0}},
        {"clip bottom above top", 64, 64, 32, orlune::Rect{0, 10, 0, -5}},
    };
    for (const InitCase& c : cases) {
        CTilesJoiner joiner;
        EXPECT_FALSE(joiner.Init(c.width, c.height, 0, 0, c.depth, c.clip)) << c.name;
        EXPECT_FALSE(joiner.GetFrameCopy()) << c.name;
    }
}

struct TileCase {
    const char* name;
    std::int8_t row;
    std::int8_t column;
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t depth;
    orlune::ImageDataType type;
};

TEST(TilesJoinerTest, HostileTilesAreRefusedAndLeaveTheFrameAsItWas) {
    const TileCase cases[] = {
        {"depth 8", 0, 0, 64, 64, 8, orlune::eImageJpeg},
        {"depth 24", 0, 0, 64, 64, 24, orlune::eImageJpeg},
        {"width 65535", 0, 0, 65535, 64, 32, orlune::eImageJpeg},
        {"both 65535", 0, 0, 65535, 65535, 32, orlune::eImageJpeg},
        {"negative row", -1, 0, 64, 64, 32, orlune::eImageJpeg},
        {"negative column", 0, -128, 64, 64, 32, orlune::eImageJpeg},
        {"size mismatch", 0, 0, 32, 32, 32, orlune::eImageJpeg},
        {"beyond the right edge", 0, 2, 64, 64, 32, orlune::eImageJpeg},
        {"beyond the bottom edge", 2, 0, 64, 64, 32, orlune::eImageJpeg},
        {"raw bytes", 0, 0, 64, 64, 32, orlune::eImageRaw},
    };
    for (const TileCase& c : cases) {
        CTilesJoiner joiner;
        ASSERT_TRUE(joiner.Init(128, 128, 0, 0, 32, orlune::Rect{}));
        const auto tile = MakeTile(0, 0);
        tile->SetGridRow(c.row);
        tile->SetGridCol(c.column);
        tile->SetWidth(c.width);
        tile->SetHeight(c.height);
        tile->SetPixelDepth(c.depth);
        dynamic_cast<OrluneImage&>(*tile).SetType(c.type);
        EXPECT_FALSE(joiner.UpdateTile(tile)) << c.name;
        EXPECT_EQ(UsedBytes(*joiner.GetFrameCopy()), std::vector<std::uint8_t>(128 * 128 * 4, 0)) << c.name;
    }
    CTilesJoiner joiner;
    ASSERT_TRUE(joiner.Init(128, 128, 0, 0, 32, orlune::Rect{}));
    EXPECT_FALSE(joiner.UpdateTile(nullptr));
    auto garbage = std::make_shared<OrluneTile>(orlune::eImageJpeg);
    const std::uint8_t bytes[8] = {0xFF, 0xD8, 0xFF, 0xDB, 0, 0, 0, 0};
    ASSERT_TRUE(garbage->SetPixelData(bytes, sizeof(bytes)));
    garbage->SetWidth(64);
    garbage->SetHeight(64);
    EXPECT_FALSE(joiner.UpdateTile(garbage));
}

// The stream's header is read before any pixel is written: a stream cut
// short or with a broken segment never reaches the frame, however far the
// cut or the fault lies from the start.
TEST(TilesJoinerTest, StreamsWithBrokenHeadersAreRefusedAndFillBytesAreNot) {
    const auto tile = MakeTile(0, 0);
    const std::vector<std::uint8_t> good = TileBytes(tile);
    const std::size_t sofAt = FrameHeaderAt(good);
    ASSERT_LT(sofAt, good.size());
    using Edit = std::function<void(std::vector<std::uint8_t>&)>;
    const auto cutTo = [](std::size_t length) { return Edit([=](std::vector<std::uint8_t>& b) { b.resize(length); }); };
    const struct {
        const char* name;
        Edit edit;
    } cases[] = {
        {"one byte", cutTo(1)},
        {"the start marker alone", cutTo(2)},
        {"cut inside the first segment's length", cutTo(5)},
        {"cut inside the first segment", cutTo(10)},
        {"cut before the frame header", cutTo(sofAt)},
        {"cut inside the frame header's size", cutTo(sofAt + 8)},
        {"a segment longer than the stream", [](std::vector<std::uint8_t>& b) { b[4] = b[5] = 0xFF; }},
        {"a segment shorter than its length field", [](std::vector<std::uint8_t>& b) { b[4] = 0, b[5] = 1; }},
        {"no start marker", [](std::vector<std::uint8_t>& b) { b[1] = 0xD9; }},
        {"a frame header of 32 x 32", [=](std::vector<std::uint8_t>& b) { b[sofAt + 6] = b[sofAt + 8] = 32; }},
        {"a frame header of 64 x 0", [=](std::vector<std::uint8_t>& b) { b[sofAt + 5] = b[sofAt + 6] = 0; }},
        {"the scan before any frame header",
         [](std::vector<std::uint8_t>& b) { b = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 1, 1, 0, 0, 63, 0}; }},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        c.edit(bytes);
        CTilesJoiner joiner;
        ASSERT_TRUE(joiner.Init(128, 128, 0, 0, 32, orlune::Rect{}));
        const auto broken = MakeTile(0, 0);
        ASSERT_TRUE(broken->SetPixelData(bytes.data(), static_cast<std::uint32_t>(bytes.size()))) << c.name;
        EXPECT_FALSE(joiner.UpdateTile(broken)) << c.name;
        EXPECT_EQ(UsedBytes(*joiner.GetFrameCopy()), std::vector<std::uint8_t>(128 * 128 * 4, 0)) << c.name;
    }
    // Fill bytes before a marker are allowed: the tile is drawn as it was.
    std::vector<std::uint8_t> filled = good;
    filled.insert(filled.begin() + 2, {0xFF, 0xFF, 0xFF});
    filled.insert(filled.begin() + static_cast<std::ptrdiff_t>(sofAt) + 3, {0xFF, 0xFF});
    CTilesJoiner joiner;
    ASSERT_TRUE(joiner.Init(128, 128, 0, 0, 32, orlune::Rect{}));
    const auto padded = MakeTile(1, 1);
    ASSERT_TRUE(padded->SetPixelData(filled.data(), static_cast<std::uint32_t>(filled.size())));
    ASSERT_TRUE(joiner.UpdateTile(padded));
    const auto frame = joiner.GetFrameCopy();
    const OrluneImage expected = Decoded(tile);
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            ASSERT_EQ(PixelAt(*frame, 64 + x, 64 + y), PixelAt(expected, x, y));
        }
    }
}

// A frame header whose own length field says less than the bytes it needs
// to give the size, ending a stream a byte or two before that length is
// reached: the stream lies in a block of exactly its own bytes, so that a
// read past the end touches no slack that could hide it.
TEST(TilesJoinerTest, AFrameHeaderCutShortIsRefusedWithoutReadingBeyondTheStream) {
    const std::vector<std::uint8_t> good = TileBytes(MakeTile(0, 0));
    const std::size_t sofAt = FrameHeaderAt(good);
    ASSERT_LT(sofAt, good.size());
    // Marker, length, precision, height and width: 2 + 7 bytes.
    const std::size_t headerEnd = sofAt + 2 + 7;
    for (const std::size_t shortBy : {1u, 2u}) {
        SCOPED_TRACE("cut " + std::to_string(shortBy) + " byte(s) short");
        std::vector<std::uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(headerEnd - shortBy));
        bytes[sofAt + 2] = 0;
        bytes[sofAt + 3] = 7;
        auto exact = std::make_shared<COrluneMemoryBuffer>();
        ASSERT_TRUE(exact->WriteBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        ASSERT_EQ(exact->GetCapacity(), bytes.size());
        auto cut = std::make_shared<OrluneTile>(orlune::eImageJpeg);
        cut->SetWidth(64);
        cut->SetHeight(64);
        cut->SetPixelDepth(32);
        ASSERT_TRUE(cut->SetPixelData(exact));
        CTilesJoiner joiner;
        ASSERT_TRUE(joiner.Init(128, 128, 0, 0, 32, orlune::Rect{}));
        EXPECT_FALSE(joiner.UpdateTile(cut));
        EXPECT_EQ(UsedBytes(*joiner.GetFrameCopy()), std::vector<std::uint8_t>(128 * 128 * 4, 0));
    }
}

}  // namespace
