#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "X11PixelConverter.h"

namespace {

using Platform::X11PixelConverter;
using Platform::X11PixelLayout;

// Layouts no X server of ours offers: the byte orders and packings a
// remote or old server may use, and layouts that must be refused.
TEST(X11PixelConverterTest, ReadsEachLayoutOrRefusesIt) {
    struct Case {
        const char* name;
        X11PixelLayout layout;
        std::vector<std::uint8_t> bytes;  // one pixel
        bool bSupported;
        std::uint32_t expected;
    };
    X11PixelLayout mapped{8, true, 0, 0, 0, std::vector<std::uint32_t>(256, 0)};
    mapped.palette[7] = 0x336699;
    const std::vector<Case> cases = {
        {"16-bit 5-6-5 most significant byte first",
         {16, false, 0xF800, 0x07E0, 0x001F, {}},
         {0xF8, 0x00},
         true,
         0xFFFF0000u},
        {"16-bit 5-6-5 least significant byte first",
         {16, true, 0xF800, 0x07E0, 0x001F, {}},
         {0x1F, 0x00},
         true,
         0xFF0000FFu},
        {"15-bit 5-5-5", {16, true, 0x7C00, 0x03E0, 0x001F, {}}, {0xE0, 0x03}, true, 0xFF00FF00u},
        {"24 bits a pixel, packed", {24, true, 0xFF0000, 0xFF00, 0xFF, {}}, {0x99, 0x66, 0x33}, true, 0xFF336699u},
        {"32-bit blue-green-red masks",
         {32, true, 0xFF, 0xFF00, 0xFF0000, {}},
         {0x11, 0x22, 0x33, 0x00},
         true,
         0xFF112233u},
        {"8-bit through the colormap", mapped, {7}, true, 0xFF336699u},
        {"8-bit without its colormap", {8, true, 0, 0, 0, {}}, {7}, false, 0},
        {"4 bits a pixel", {4, true, 0x8, 0x4, 0x2, {}}, {0}, false, 0},
        {"a channel in two pieces", {16, true, 0xF001, 0x07E0, 0x001E, {}}, {0, 0}, false, 0},
        {"a mask beyond the pixel", {16, true, 0x1F0000, 0x07E0, 0x001F, {}}, {0, 0}, false, 0},
        {"no blue", {16, true, 0xF800, 0x07E0, 0, {}}, {0, 0}, false, 0},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::vector<std::uint8_t> out;
        ASSERT_EQ(X11PixelConverter::Convert(entry.layout, entry.bytes.data(), 1, 1, entry.bytes.size(), out),
                  entry.bSupported);
        EXPECT_EQ(X11PixelConverter::IsSupported(entry.layout), entry.bSupported);
        if (entry.bSupported) {
            ASSERT_EQ(out.size(), 4u);
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, out.data(), 4);
            EXPECT_EQ(pixel, entry.expected) << std::hex << pixel;
        }
    }
}

// Rows shorter than the width are refused; padding at a row's end is skipped.
TEST(X11PixelConverterTest, RowsAreReadBytesPerLineApart) {
    const X11PixelLayout layout{16, true, 0xF800, 0x07E0, 0x001F, {}};
    const std::vector<std::uint8_t> rows = {0x00, 0xF8, 0xEE, 0xEE, 0x1F, 0x00, 0xEE, 0xEE};
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(X11PixelConverter::Convert(layout, rows.data(), 2, 2, 3, out));
    ASSERT_TRUE(X11PixelConverter::Convert(layout, rows.data(), 1, 2, 4, out));
    ASSERT_EQ(out.size(), 8u);
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::memcpy(&first, out.data(), 4);
    std::memcpy(&second, out.data() + 4, 4);
    EXPECT_EQ(first, 0xFFFF0000u);
    EXPECT_EQ(second, 0xFF0000FFu);
}

}  // namespace
