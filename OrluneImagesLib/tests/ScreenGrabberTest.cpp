#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "ImageTestSupport.h"
#include "OrluneMemoryBuffer.h"
#include "ScreenGrabber.h"
#include "SyntheticScreenFixture.h"
#include "TileTestSupport.h"

namespace {

using orlune::test::PixelAt;

class ScreenGrabberTest : public orlune::test::SyntheticScreenFixture {};

TEST_F(ScreenGrabberTest, TwoDisplaysStandSideBySideAlignedAtTheTop) {
    m_spScreen->AddDisplay(1, 0, 0, 1920, 1080);
    m_spScreen->AddDisplay(2, 1920, 0, 1280, 1024);
    ASSERT_TRUE(m_spScreen->SetPixel(1, 1919, 1079, 0x00010203));
    ASSERT_TRUE(m_spScreen->SetPixel(2, 0, 0, 0x00A0B0C0));
    ASSERT_TRUE(m_spScreen->SetPixel(2, 1279, 1023, 0x00D0E0F0));
    CScreenGrabber grabber;
    OrluneImage picture = OrluneImage::CreateRawImage(4, 4, 32, true);
    EXPECT_EQ(grabber.CaptureAtDefaultSize(picture), 2);
    ASSERT_EQ(picture.GetWidth(), 3200);
    ASSERT_EQ(picture.GetHeight(), 1080);
    EXPECT_EQ(PixelAt(picture, 1919, 1079), 0xFF010203u);
    EXPECT_EQ(PixelAt(picture, 1920, 0), 0xFFA0B0C0u);
    EXPECT_EQ(PixelAt(picture, 3199, 1023), 0xFFD0E0F0u);
    for (std::uint32_t y = 1024; y < 1080; ++y) {
        ASSERT_EQ(PixelAt(picture, 1920, y), 0u);
        ASSERT_EQ(PixelAt(picture, 3199, y), 0u);
    }
}

TEST_F(ScreenGrabberTest, DisplaysThatCannotBeCapturedAreSkipped) {
    m_spScreen->AddDisplay(1, 0, 0, 10, 10);
    m_spScreen->AddDisplay(2, 10, 0, 20, 5);
    m_spScreen->FailCapture(1, true);
    CScreenGrabber grabber;
    OrluneImage picture(orlune::eImageRaw);
    EXPECT_EQ(grabber.CaptureAtDefaultSize({1, 2, 3}, picture), 1);
    EXPECT_EQ(picture.GetWidth(), 20);
    EXPECT_EQ(picture.GetHeight(), 5);
    EXPECT_EQ(grabber.CaptureAtDefaultSize({1}, picture), 0);
    EXPECT_TRUE(picture.IsEmpty());
}

TEST_F(ScreenGrabberTest, CustomSizesScaleEachDisplayBeforePlacingIt) {
    m_spScreen->AddDisplay(1, 0, 0, 2880, 1800);
    m_spScreen->AddDisplay(2, 2880, 0, 1000, 1000);
    CScreenGrabber grabber;
    OrluneImage picture(orlune::eImageRaw);
    EXPECT_EQ(grabber.CaptureAtCustomSizeKeepAspect(300, 300, orlune::eResampleMedium, {1}, picture), 1);
    EXPECT_EQ(picture.GetWidth(), 300);
    EXPECT_EQ(picture.GetHeight(), 187);
    EXPECT_EQ(grabber.CaptureAtCustomSize(100, 50, orlune::eResampleLow, picture), 2);
    EXPECT_EQ(picture.GetWidth(), 200);
    EXPECT_EQ(picture.GetHeight(), 50);
}

TEST_F(ScreenGrabberTest, ADisplayThatWouldPassSixteenBitsIsLeftOutAndTheRestKept) {
    for (Platform::DisplayId id = 1; id <= 3; ++id) {
        m_spScreen->AddDisplay(id, 0, 0, 30000, 1);
    }
    CScreenGrabber grabber;
    OrluneImage picture(orlune::eImageRaw);
    EXPECT_EQ(grabber.CaptureAtDefaultSize(picture), 2);
    EXPECT_EQ(picture.GetWidth(), 60000);
    EXPECT_EQ(picture.GetPixelData()->GetLength(), 60000u * 4);
}

TEST_F(ScreenGrabberTest, OneDisplayIsCapturedIntoTheCallersOwnBufferFrameAfterFrame) {
    m_spScreen->AddDisplay(1, 0, 0, 64, 32);
    CScreenGrabber grabber;
    OrluneImage picture(orlune::eImageRaw);
    ASSERT_EQ(grabber.CaptureAtDefaultSize(picture), 1);
    const std::uint8_t* const room = picture.GetPixelData()->GetData();
    ASSERT_TRUE(m_spScreen->SetPixel(1, 63, 31, 0x00ABCDEF));
    ASSERT_EQ(grabber.CaptureAtDefaultSize({1}, picture), 1);
    EXPECT_EQ(picture.GetPixelData()->GetData(), room);
    EXPECT_EQ(PixelAt(picture, 63, 31), 0xFFABCDEFu);
}

// A frame the caller still holds must read as it was captured: the next
// capture leaves that buffer alone and takes another.
TEST_F(ScreenGrabberTest, AFrameTheCallerKeepsIsNeverWrittenOver) {
    m_spScreen->AddDisplay(1, 0, 0, 16, 16);
    ASSERT_TRUE(m_spScreen->SetPixel(1, 5, 5, 0x00000001));
    CScreenGrabber grabber;
    OrluneImage picture(orlune::eImageRaw);
    ASSERT_EQ(grabber.CaptureAtDefaultSize(picture), 1);
    const OrluneImage kept(static_cast<const IOrluneImage&>(picture));
    ASSERT_TRUE(m_spScreen->SetPixel(1, 5, 5, 0x00000002));
    ASSERT_EQ(grabber.CaptureAtDefaultSize(picture), 1);
    EXPECT_EQ(PixelAt(kept, 5, 5), 0xFF000001u);
    EXPECT_EQ(PixelAt(picture, 5, 5), 0xFF000002u);
    EXPECT_NE(kept.GetPixelData(), picture.GetPixelData());
}

struct SizeStep {
    std::uint32_t width;
    std::uint32_t height;
};

// The buffer is kept across sizes: a smaller picture after a larger one must
// not carry the larger one's bytes, a larger one must get the room it needs.
TEST_F(ScreenGrabberTest, ACaptureAfterTheDisplaySizeChangedHoldsExactlyTheNewPicture) {
    const SizeStep steps[] = {{40, 30}, {8, 50}, {100, 60}, {100, 60}, {3, 1}};
    CScreenGrabber grabber;
    OrluneImage picture(orlune::eImageRaw);
    std::uint32_t seed = 0;
    for (const SizeStep& step : steps) {
        m_spScreen->RemoveDisplay(1);
        m_spScreen->AddDisplay(1, 0, 0, step.width, step.height);
        ASSERT_TRUE(m_spScreen->SetPicture(1, orlune::test::MakeScreenPixels(step.width, step.height, ++seed)));
        ASSERT_EQ(grabber.CaptureAtDefaultSize(picture), 1);
        ASSERT_EQ(picture.GetWidth(), step.width);
        ASSERT_EQ(picture.GetHeight(), step.height);
        ASSERT_EQ(picture.GetPixelData()->GetLength(), step.width * step.height * 4);
        const std::vector<std::uint8_t> expected = orlune::test::MakeScreenPixels(step.width, step.height, seed);
        ASSERT_EQ(std::memcmp(picture.GetPixelData()->GetData(), expected.data(), expected.size()), 0)
            << step.width << "x" << step.height;
    }
}

// A copy shared out in bands, each band on a thread of its own, must give
// the same bytes as the caller's own copy, with padded rows as well; only a
// native-size capture of one display is shared out.
TEST_F(ScreenGrabberTest, ACopySharedOutInBandsGivesExactlyThePicture) {
    constexpr std::uint32_t kWidth = 37;
    constexpr std::uint32_t kHeight = 53;
    for (const std::uint32_t padding : {0u, 12u}) {
        m_spScreen->RemoveDisplay(1);
        m_spScreen->AddDisplay(1, 0, 0, kWidth, kHeight, true, padding);
        ASSERT_TRUE(m_spScreen->SetPicture(1, orlune::test::MakeScreenPixels(kWidth, kHeight, 7 + padding)));
        std::vector<std::uint32_t> asked;
        CScreenGrabber grabber;
        grabber.SetLineSpreader([&](std::uint32_t lines, const Platform::Display::LineCopy& copy) {
            asked.push_back(lines);
            std::vector<std::jthread> bands;
            for (std::uint32_t first = 0; first < lines; first += 7) {
                bands.emplace_back([&copy, first, lines] { copy(first, std::min(lines, first + 7)); });
            }
        });
        OrluneImage picture(orlune::eImageRaw);
        ASSERT_EQ(grabber.CaptureAtDefaultSize(picture), 1);
        EXPECT_EQ(asked, std::vector<std::uint32_t>{kHeight}) << "padding " << padding;
        const std::vector<std::uint8_t> expected = orlune::test::MakeScreenPixels(kWidth, kHeight, 7 + padding);
        ASSERT_EQ(picture.GetPixelData()->GetLength(), expected.size());
        EXPECT_EQ(std::memcmp(picture.GetPixelData()->GetData(), expected.data(), expected.size()), 0)
            << "padding " << padding;
        ASSERT_EQ(grabber.CaptureMainDisplayFitted(20, 20, picture), 1);
        EXPECT_EQ(asked.size(), 1u) << "a fitted capture is not a copy to share out";
    }
}

}  // namespace
