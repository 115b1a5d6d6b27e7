#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "DisplayX11.h"
#include "XvfbServer.h"

namespace {

// One colour square: the pixel value drawn (or, for a colormap, the colour
// allocated) and the blue-green-red-alpha pixel a capture must give.
struct Square {
    std::uint32_t pixel = 0;
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
    std::uint32_t expected = 0;
};

struct DepthCase {
    const char* screen;
    int depth;
    // Pixel values drawn as they are; else colours allocated in the colormap.
    bool bRawPixels;
    std::vector<Square> squares;
};

constexpr int kSide = 40;

// Captures an X screen that is not 24-bit: every square reads as its colour,
// scaled to 8 bits a channel.
TEST(DisplayX11DepthTest, ScreensOfEveryCommonDepthAreCapturedInTheirColours) {
    const std::vector<DepthCase> cases = {
        {"320x240x16",
         16,
         true,
         {{0xF800, 0, 0, 0, 0xFFFF0000u},
          {0x07E0, 0, 0, 0, 0xFF00FF00u},
          {0x001F, 0, 0, 0, 0xFF0000FFu},
          // 16 of 31, 32 of 63, 8 of 31
          {0x8408, 0, 0, 0, 0xFF848242u},
          {0xFFFF, 0, 0, 0, 0xFFFFFFFFu}}},
        {"320x240x30",
         30,
         true,
         {{0x3FF00000, 0, 0, 0, 0xFFFF0000u},
          {0x000FFC00, 0, 0, 0, 0xFF00FF00u},
          {0x000003FF, 0, 0, 0, 0xFF0000FFu},
          // 512, 256 and 128 of 1023
          {(512u << 20) | (256u << 10) | 128u, 0, 0, 0, 0xFF804020u},
          {0x3FFFFFFF, 0, 0, 0, 0xFFFFFFFFu}}},
        {"320x240x8",
         8,
         false,
         {{0, 0xFFFF, 0, 0, 0xFFFF0000u},
          {0, 0, 0xFFFF, 0, 0xFF00FF00u},
          {0, 0x3333, 0x6666, 0x9999, 0xFF336699u},
          {0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFFFFFFu}}},
    };
    for (const DepthCase& entry : cases) {
        SCOPED_TRACE(entry.screen);
        orlune::test::XvfbServer server;
        if (!server.Start(entry.screen, 30000)) {
            if (orlune::test::XvfbServer::FindProgram().empty()) {
                GTEST_SKIP() << "skipped: " << server.Error();
            }
            FAIL() << server.Error();
        }
        ::Display* pScene = XOpenDisplay(server.Name().c_str());
        ASSERT_NE(pScene, nullptr);
        const int screen = DefaultScreen(pScene);
        ASSERT_EQ(DefaultDepth(pScene, screen), entry.depth);
        const GC gc = DefaultGC(pScene, screen);
        for (std::size_t i = 0; i < entry.squares.size(); ++i) {
            const Square& square = entry.squares[i];
            unsigned long pixel = square.pixel;
            if (!entry.bRawPixels) {
                XColor colour{};
                colour.red = square.red;
                colour.green = square.green;
                colour.blue = square.blue;
                ASSERT_NE(XAllocColor(pScene, DefaultColormap(pScene, screen), &colour), 0);
                pixel = colour.pixel;
            }
            XSetForeground(pScene, gc, pixel);
            XFillRectangle(pScene, DefaultRootWindow(pScene), gc, static_cast<int>(i) * kSide, 0, kSide, kSide);
        }
        XSync(pScene, False);

        Platform::DisplayX11 display(server.Name());
        std::vector<Platform::MonitorInfo> monitors;
        ASSERT_TRUE(display.ListDisplays(monitors));
        ASSERT_FALSE(monitors.empty());
        std::vector<std::uint32_t> read;
        ASSERT_TRUE(display.CaptureDisplay(monitors.front().id, [&](const Platform::NativeFrame& frame) {
            EXPECT_EQ(frame.width, 320u);
            EXPECT_EQ(frame.height, 240u);
            for (std::size_t i = 0; i < entry.squares.size(); ++i) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, frame.data + frame.bytesPerLine * (kSide / 2) + (i * kSide + kSide / 2) * 4, 4);
                read.push_back(pixel);
            }
            return true;
        }));
        ASSERT_EQ(read.size(), entry.squares.size());
        for (std::size_t i = 0; i < entry.squares.size(); ++i) {
            EXPECT_EQ(read[i], entry.squares[i].expected) << "square " << i << std::hex << " read " << read[i];
        }
        XCloseDisplay(pScene);
    }
}

}  // namespace
