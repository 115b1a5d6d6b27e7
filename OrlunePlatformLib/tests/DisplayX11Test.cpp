#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include "CursorCommon.h"
#include "CursorX11.h"
#include "DisplayCommon.h"
#include "DisplayX11.h"
#include "OrluneMemoryBuffer.h"
#include "PlatformBackends.h"
#include "XvfbServer.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

std::uint32_t Pattern(int x, int y) {
    return static_cast<std::uint32_t>(((x * 3) & 0xFF) | (((y * 5) & 0xFF) << 8) | (((x + y) & 0xFF) << 16));
}

std::uint32_t PixelAt(const IOrluneImage& image, std::uint32_t x, std::uint32_t y) {
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, image.GetPixelData()->GetData() + (std::size_t{y} * image.GetWidth() + x) * 4, 4);
    return pixel;
}

// One private server for the suite; each test talks to it through the X11
// backends and a connection of its own for setting the scene.
class DisplayX11Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_server = std::make_unique<orlune::test::XvfbServer>();
        if (!s_server->Start(std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24", 30000)) {
            s_strSkip = s_server->Error();
            s_server.reset();
        }
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override {
        if (!s_server) {
            if (orlune::test::XvfbServer::FindProgram().empty()) {
                GTEST_SKIP() << "skipped: " << s_strSkip;
            }
            FAIL() << s_strSkip;
        }
        m_pScene = XOpenDisplay(s_server->Name().c_str());
        ASSERT_NE(m_pScene, nullptr);
        m_spDisplay = std::make_shared<Platform::DisplayX11>(s_server->Name());
        m_spCursor = std::make_shared<Platform::CursorX11>(s_server->Name());
        Platform::InstallBackends(m_spDisplay, m_spCursor);
    }

    void TearDown() override {
        if (m_pScene != nullptr) {
            Platform::Cursor::Show(true);
            XCloseDisplay(m_pScene);
        }
        Platform::InstallBackends(nullptr, nullptr);
    }

    void PaintPattern() {
        const int screen = DefaultScreen(m_pScene);
        auto* data = static_cast<char*>(std::malloc(std::size_t{kWidth} * kHeight * 4));
        XImage* image = XCreateImage(m_pScene, DefaultVisual(m_pScene, screen), DefaultDepth(m_pScene, screen), ZPixmap,
                                     0, data, kWidth, kHeight, 32, 0);
        ASSERT_NE(image, nullptr);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                XPutPixel(image, x, y, Pattern(x, y));
            }
        }
        XPutImage(m_pScene, DefaultRootWindow(m_pScene), DefaultGC(m_pScene, screen), image, 0, 0, 0, 0, kWidth,
                  kHeight);
        XSync(m_pScene, False);
        XDestroyImage(image);
    }

    static std::unique_ptr<orlune::test::XvfbServer> s_server;
    static std::string s_strSkip;
    ::Display* m_pScene = nullptr;
    std::shared_ptr<Platform::DisplayX11> m_spDisplay;
    std::shared_ptr<Platform::CursorX11> m_spCursor;
};

std::unique_ptr<orlune::test::XvfbServer> DisplayX11Test::s_server;
std::string DisplayX11Test::s_strSkip;

TEST_F(DisplayX11Test, CapturesTheScreenAsOpaqueBlueGreenRedPixels) {
    PaintPattern();
    Platform::Display display(0);
    ASSERT_GE(display.GetAvailableSourcesCount(), 1);
    const Platform::DisplayId main = display.GetMainSourceID();
    Platform::ImageList images = display.CaptureSources({main});
    ASSERT_EQ(images.size(), 1u);
    ASSERT_TRUE(images[0]);
    const IOrluneImage& image = *images[0];
    ASSERT_EQ(image.GetWidth(), kWidth);
    ASSERT_EQ(image.GetHeight(), kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            ASSERT_EQ(PixelAt(image, x, y), Pattern(x, y) | 0xFF000000u) << x << "," << y;
        }
    }
    // A second capture reuses the connection and its shared memory.
    Platform::ImageList again = display.CaptureAllSourcesAtResolution(64, 48, orlune::eResampleNone);
    ASSERT_TRUE(again.at(0));
    EXPECT_EQ(PixelAt(*again[0], 1, 1), Pattern(15, 15) | 0xFF000000u);
}

TEST_F(DisplayX11Test, ReadsThePointerRelativeToTheDisplay) {
    XWarpPointer(m_pScene, None, DefaultRootWindow(m_pScene), 0, 0, 0, 0, 123, 45);
    XSync(m_pScene, False);
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    ASSERT_TRUE(Platform::Cursor::GetPosition(x, y, 0));
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, 45);
}

TEST_F(DisplayX11Test, HidesAndShowsTheCursor) {
    EXPECT_TRUE(Platform::Cursor::Show(false));
    EXPECT_FALSE(Platform::Cursor::m_bIsShowing.load());
    EXPECT_TRUE(Platform::Cursor::Show(true));
    EXPECT_TRUE(Platform::Cursor::m_bIsShowing.load());
    EXPECT_TRUE(Platform::Cursor::ShowNative(false));
    EXPECT_TRUE(Platform::Cursor::ShowNative(true));
}

TEST_F(DisplayX11Test, SeveralMonitorsAreDisplaysOfTheirOwn) {
    PaintPattern();
    const ::Window root = DefaultRootWindow(m_pScene);
    const Atom left = XInternAtom(m_pScene, "ORLUNE-LEFT", False);
    const Atom right = XInternAtom(m_pScene, "ORLUNE-RIGHT", False);
    for (const auto& [name, x] : {std::pair{left, 0}, std::pair{right, kWidth / 2}}) {
        XRRMonitorInfo monitor{};
        monitor.name = name;
        monitor.x = x;
        monitor.width = kWidth / 2;
        monitor.height = kHeight;
        monitor.mwidth = 100;
        monitor.mheight = 100;
        XRRSetMonitor(m_pScene, root, &monitor);
    }
    XSync(m_pScene, False);
    Platform::Display display(0);
    const std::vector<Platform::DisplayId> ids = display.GetAvailableSourceIDs();
    const bool listed =
        std::find(ids.begin(), ids.end(), left) != ids.end() && std::find(ids.begin(), ids.end(), right) != ids.end();
    if (listed) {
        Platform::ImageList images =
            display.CaptureSources({static_cast<Platform::DisplayId>(right), static_cast<Platform::DisplayId>(left)});
        ASSERT_TRUE(images.at(0));
        ASSERT_TRUE(images.at(1));
        EXPECT_EQ(images[0]->GetWidth(), kWidth / 2);
        EXPECT_EQ(PixelAt(*images[0], 0, 7), Pattern(kWidth / 2, 7) | 0xFF000000u);
        EXPECT_EQ(PixelAt(*images[1], 5, 7), Pattern(5, 7) | 0xFF000000u);
        // The pointer on the right half is on the right monitor only.
        XWarpPointer(m_pScene, None, root, 0, 0, 0, 0, kWidth / 2 + 10, 20);
        XSync(m_pScene, False);
        const auto index = static_cast<std::uint8_t>(std::find(ids.begin(), ids.end(), right) - ids.begin());
        std::uint16_t px = 0;
        std::uint16_t py = 0;
        ASSERT_TRUE(Platform::Cursor::GetPosition(px, py, index));
        EXPECT_EQ(px, 10);
        EXPECT_EQ(py, 20);
    }
    XRRDeleteMonitor(m_pScene, root, left);
    XRRDeleteMonitor(m_pScene, root, right);
    XSync(m_pScene, False);
    if (!listed) {
        GTEST_SKIP() << "skipped: this Xvfb does not list monitors set through XRandR";
    }
}

}  // namespace
