#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "DisplayCommon.h"
#include "DisplayX11.h"
#include "OrluneLogCapture.h"
#include "OrluneImage.h"
#include "OrluneMemoryBuffer.h"
#include "SyntheticScreenFixture.h"

namespace {

using Platform::Display;
using Platform::DisplayId;

std::uint32_t PixelAt(const IOrluneImage& image, std::uint32_t x, std::uint32_t y) {
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, image.GetPixelData()->GetData() + (std::size_t{y} * image.GetWidth() + x) * 4, 4);
    return pixel;
}

class DisplayCommonTest : public orlune::test::SyntheticScreenFixture {};

TEST_F(DisplayCommonTest, ListsTheDisplaysInOrderWithTheirBoundsAndTheMainOne) {
    m_spScreen->AddDisplay(7, 0, 0, 1920, 1080);
    m_spScreen->AddDisplay(3, 1920, -100, 1280, 1024, true);
    const Display display(0);
    EXPECT_EQ(display.GetAvailableSourcesCount(), 2);
    EXPECT_EQ(display.GetAvailableSourceIDs(), (std::vector<DisplayId>{7, 3}));
    EXPECT_EQ(display.GetMainSourceID(), 3u);
    const std::vector<Platform::Rect16> frames = Display::GetAvailableSourcesFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].x, 1920);
    EXPECT_EQ(frames[1].y, -100);
    EXPECT_EQ(frames[1].width, 1280);
    EXPECT_EQ(frames[1].height, 1024);

    m_spScreen->RemoveDisplay(3);
    EXPECT_EQ(display.GetMainSourceID(), 7u);  // no primary: the first
}

// The interface counts displays in 8 bits: a server reporting more has the
// first 255 listed.
TEST_F(DisplayCommonTest, AServerReportingMoreDisplaysThanTheCountHoldsHasTheFirstOnesListed) {
    for (DisplayId id = 1; id <= 256; ++id) {
        m_spScreen->AddDisplay(id, static_cast<std::int32_t>(id % 16 * 8), 0, 8, 8);
    }
    const Display display(0);
    EXPECT_EQ(display.GetAvailableSourcesCount(), 255);
    const std::vector<DisplayId> ids = display.GetAvailableSourceIDs();
    ASSERT_EQ(ids.size(), 255u);
    EXPECT_EQ(ids.back(), 255u);
}

TEST_F(DisplayCommonTest, AListingFailureReadsAsNoDisplays) {
    m_spScreen->AddDisplay(1, 0, 0, 8, 8);
    m_spScreen->FailListing(true);
    Display display(0);
    EXPECT_EQ(display.GetAvailableSourcesCount(), 0);
    EXPECT_TRUE(display.GetAvailableSourceIDs().empty());
    EXPECT_EQ(display.GetMainSourceID(), 0u);
    EXPECT_TRUE(display.CaptureAllSources().empty());
}

// A display object is made for every picture asked for: while no display
// can be reached, none of them writes a line.
TEST_F(DisplayCommonTest, DisplayObjectsMadeWhileTheLayerCannotBeReachedShowNothingAndWriteNothing) {
    m_spScreen->FailListing(true);
    COrluneLogCapture capture;
    for (int i = 0; i < 5; ++i) {
        Display display(0);
        EXPECT_TRUE(display.CaptureAllSources().empty());
    }
    EXPECT_EQ(capture.Count("WARNING", "Platform::Init() failed!"), 0u);
    EXPECT_EQ(capture.Count("WARNING", "Platform::Uninit() failed!"), 0u);
    EXPECT_EQ(capture.CountContaining("WARNING", ""), 0u);
}

TEST_F(DisplayCommonTest, AnX11ServerThatIsNotThereMeansNoDisplays) {
    // A display number no server uses: the socket does not exist.
    const auto x11 = std::make_shared<Platform::DisplayX11>(":65000");
    Platform::InstallBackends(x11, m_spScreen);
    Display display(0);
    EXPECT_EQ(display.GetAvailableSourcesCount(), 0);
    const Platform::ImageList images = display.CaptureSources({1});
    ASSERT_EQ(images.size(), 1u);
    EXPECT_FALSE(images[0]);
}

TEST_F(DisplayCommonTest, CapturePacksPaddedRowsAndMakesEveryPixelOpaque) {
    m_spScreen->AddDisplay(1, 0, 0, 5, 3, false, 12);
    ASSERT_TRUE(m_spScreen->SetPixel(1, 4, 2, 0x00332211));
    ASSERT_TRUE(m_spScreen->SetPixel(1, 0, 1, 0x7F665544));
    Display display(0);
    Platform::ImageList images = display.CaptureAllSources();
    ASSERT_EQ(images.size(), 1u);
    ASSERT_TRUE(images[0]);
    const IOrluneImage& image = *images[0];
    EXPECT_EQ(image.GetType(), orlune::eImageRaw);
    EXPECT_EQ(image.GetWidth(), 5);
    EXPECT_EQ(image.GetHeight(), 3);
    EXPECT_EQ(image.GetPixelDepth(), 32);
    EXPECT_EQ(image.GetPixelData()->GetLength(), 5u * 3 * 4);
    EXPECT_EQ(PixelAt(image, 4, 2), 0xFF332211u);
    EXPECT_EQ(PixelAt(image, 0, 1), 0xFF665544u);
    EXPECT_EQ(PixelAt(image, 0, 2), 0xFF000000u);
}

struct OpaqueCase {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t padding;
};

// Packed pictures are copied in one run, padded ones row by row; an odd
// pixel count leaves one pixel after the last pair.
TEST_F(DisplayCommonTest, EveryPixelBecomesOpaqueWhateverTheWidthAndPadding) {
    const OpaqueCase cases[] = {{1, 1, 0}, {2, 3, 0}, {5, 3, 0}, {5, 3, 4}, {7, 2, 12}, {64, 2, 0}};
    DisplayId id = 1;
    for (const OpaqueCase& c : cases) {
        m_spScreen->AddDisplay(id, 0, 0, c.width, c.height, false, c.padding);
        for (std::uint32_t y = 0; y < c.height; ++y) {
            for (std::uint32_t x = 0; x < c.width; ++x) {
                ASSERT_TRUE(
                    m_spScreen->SetPixel(id, x, y, (x * 7 + y * 13) | ((x + y) % 2 == 0 ? 0x00000000 : 0x80000000)));
            }
        }
        OrluneImage image(orlune::eImageRaw);
        ASSERT_TRUE(Display::CaptureSourceInto(id, image)) << c.width << "x" << c.height;
        ASSERT_EQ(image.GetWidth(), c.width);
        ASSERT_EQ(image.GetPixelData()->GetLength(), c.width * c.height * 4);
        for (std::uint32_t y = 0; y < c.height; ++y) {
            for (std::uint32_t x = 0; x < c.width; ++x) {
                ASSERT_EQ(PixelAt(image, x, y), 0xFF000000u | (x * 7 + y * 13)) << c.width << " " << x << "," << y;
            }
        }
        ++id;
    }
}

TEST_F(DisplayCommonTest, AFittedCaptureShrinksKeepingTheAspectAndNeverEnlarges) {
    m_spScreen->AddDisplay(1, 0, 0, 1920, 1080);
    ASSERT_TRUE(m_spScreen->SetPixel(1, 0, 0, 0x00102030));
    OrluneImage image(orlune::eImageRaw);
    ASSERT_TRUE(Display::CaptureSourceFittedInto(1, 300, 170, orlune::eResampleMedium, image));
    EXPECT_EQ(image.GetWidth(), 300);
    EXPECT_EQ(image.GetHeight(), 168);
    EXPECT_EQ(PixelAt(image, 299, 167), 0xFF000000u);
    ASSERT_TRUE(Display::CaptureSourceFittedInto(1, 4000, 100, orlune::eResampleMedium, image));
    EXPECT_EQ(image.GetWidth(), 177);
    EXPECT_EQ(image.GetHeight(), 100);
    ASSERT_TRUE(Display::CaptureSourceFittedInto(1, 4000, 3000, orlune::eResampleMedium, image));
    EXPECT_EQ(image.GetWidth(), 1920);
    EXPECT_EQ(image.GetHeight(), 1080);
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFF102030u);
    EXPECT_FALSE(Display::CaptureSourceFittedInto(2, 300, 170, orlune::eResampleMedium, image));
    EXPECT_TRUE(image.IsEmpty());
}

TEST_F(DisplayCommonTest, ThreeDisplaysOnTwoWorkersKeepTheirOrderAndTheCallerTakesTheEvenOnes) {
    for (DisplayId id = 1; id <= 3; ++id) {
        m_spScreen->AddDisplay(id, static_cast<std::int32_t>(id) * 100, 0, id, 1);
    }
    Platform::System::OverrideMaxHWThreads(2);
    Display display(0);
    const Platform::ImageList images = display.CaptureAllSources();
    ASSERT_EQ(images.size(), 3u);
    for (std::size_t slot = 0; slot < 3; ++slot) {
        ASSERT_TRUE(images[slot]);
        EXPECT_EQ(images[slot]->GetWidth(), slot + 1);
    }
    const auto caller = std::this_thread::get_id();
    EXPECT_EQ(m_spScreen->GetCaptureThreads(1), std::vector<std::thread::id>{caller});
    EXPECT_EQ(m_spScreen->GetCaptureThreads(3), std::vector<std::thread::id>{caller});
    ASSERT_EQ(m_spScreen->GetCaptureThreads(2).size(), 1u);
    EXPECT_NE(m_spScreen->GetCaptureThreads(2)[0], caller);
}

TEST_F(DisplayCommonTest, OneDisplayIsCapturedOnTheCallingThread) {
    m_spScreen->AddDisplay(9, 0, 0, 4, 4);
    Platform::System::OverrideMaxHWThreads(8);
    Display display(0);
    ASSERT_EQ(display.CaptureAllSources().size(), 1u);
    EXPECT_EQ(m_spScreen->GetCaptureThreads(9), std::vector<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(DisplayCommonTest, AnUnknownOrFailingDisplayLeavesOnlyItsOwnSlotEmpty) {
    m_spScreen->AddDisplay(1, 0, 0, 4, 4);
    m_spScreen->AddDisplay(2, 4, 0, 4, 4);
    m_spScreen->FailCapture(2, true);
    Display display(0);
    const Platform::ImageList images = display.CaptureSources({1, 2, 99});
    ASSERT_EQ(images.size(), 3u);
    EXPECT_TRUE(images[0]);
    EXPECT_FALSE(images[1]);
    EXPECT_FALSE(images[2]);
    EXPECT_TRUE(display.CaptureSources({}).empty());
}

TEST_F(DisplayCommonTest, ScalingNeedsBothSidesAndKeepAspectFitsTheBox) {
    m_spScreen->AddDisplay(1, 0, 0, 2880, 1800);
    Display display(0);
    Platform::ImageList native = display.CaptureAllSourcesAtResolution(0, 600, orlune::eResampleMedium);
    ASSERT_TRUE(native.at(0));
    EXPECT_EQ(native[0]->GetWidth(), 2880);
    EXPECT_EQ(native[0]->GetHeight(), 1800);

    Platform::ImageList stretched = display.CaptureAllSourcesAtResolution(300, 300, orlune::eResampleLow);
    ASSERT_TRUE(stretched.at(0));
    EXPECT_EQ(stretched[0]->GetWidth(), 300);
    EXPECT_EQ(stretched[0]->GetHeight(), 300);
    EXPECT_EQ(PixelAt(*stretched[0], 10, 10), 0xFF000000u);

    Platform::ImageList fitted = display.CaptureAllSourcesAtResolutionKeepAspect(300, 300, orlune::eResampleHigh);
    ASSERT_TRUE(fitted.at(0));
    EXPECT_EQ(fitted[0]->GetWidth(), 300);
    EXPECT_EQ(fitted[0]->GetHeight(), 187);
    EXPECT_EQ(fitted[0]->GetPixelData()->GetLength(), 300u * 187 * 4);
}

TEST_F(DisplayCommonTest, ImageScalingKeepsTheByteOrderAndRefusesWhatItCannotScale) {
    OrluneImage source = OrluneImage::CreateRawImage(4, 2, 32, false);
    std::uint8_t* data = source.GetPixelData()->GetData();
    for (int i = 0; i < 4 * 2; ++i) {
        const std::uint8_t pixel[4] = {10, 20, 30, 40};
        std::memcpy(data + i * 4, pixel, 4);
    }
    OrluneImage half(orlune::eImageRaw);
    ASSERT_TRUE(source.GetScaledImage(0.5f, orlune::eResampleMedium, half));
    EXPECT_EQ(half.GetWidth(), 2);
    EXPECT_EQ(half.GetHeight(), 1);
    EXPECT_EQ(PixelAt(half, 1, 0), 0x281E140Au);  // alpha kept as it was

    OrluneImage box(orlune::eImageRaw);
    ASSERT_TRUE(source.GetScaledImage(100, 100, true, orlune::eResampleNone, box));
    EXPECT_EQ(box.GetWidth(), 100);
    EXPECT_EQ(box.GetHeight(), 50);

    OrluneImage out(orlune::eImageRaw);
    EXPECT_FALSE(source.GetScaledImage(0, 10, false, orlune::eResampleLow, out));
    EXPECT_FALSE(OrluneImage(orlune::eImageRaw).GetScaledImage(10, 10, false, orlune::eResampleLow, out));
    OrluneImage shallow = OrluneImage::CreateRawImage(4, 4, 24, true);
    EXPECT_FALSE(shallow.GetScaledImage(2, 2, false, orlune::eResampleLow, out));
    OrluneImage widened = OrluneImage::CreateRawImage(4, 4, 32, true);
    widened.SetWidth(4000);
    EXPECT_FALSE(widened.GetScaledImage(2, 2, false, orlune::eResampleLow, out));
    // A target sharing the source's buffer gets one of its own.
    OrluneImage sharing(static_cast<const IOrluneImage&>(source));
    ASSERT_TRUE(Display::ResampleImage(source, 8, 4, false, orlune::eResampleNone, sharing));
    EXPECT_NE(sharing.GetPixelData(), source.GetPixelData());
    EXPECT_EQ(PixelAt(sharing, 7, 3), 0x281E140Au);
}

}  // namespace
