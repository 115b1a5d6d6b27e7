#include <gtest/gtest.h>

#include "ImageTestSupport.h"
#include "OrluneMemoryBuffer.h"
#include "ScreenGrabber.h"
#include "SyntheticScreenFixture.h"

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

}  // namespace
