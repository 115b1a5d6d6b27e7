#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "ImageTestSupport.h"
#include "OrluneMemoryBuffer.h"
#include "ScreenGrabber.h"
#include "SyntheticScreenFixture.h"

namespace {

using orlune::test::PixelAt;

class FrameLifetimeTest : public orlune::test::SyntheticScreenFixture {};

std::uint64_t Checksum(const IOrluneImage& image) {
    const std::uint8_t* data = image.GetPixelData()->GetData();
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < image.GetPixelData()->GetLength(); ++i) {
        sum = sum * 31 + data[i];
    }
    return sum;
}

// A frame handed to another thread is read there while this thread goes on
// capturing into the image it came from: no capture may write into it (the
// reader would see it change, and ThreadSanitizer would see the race).
// Once the reader has let it go, the captures own their buffer again.
TEST_F(FrameLifetimeTest, AFrameReadOnAnotherThreadIsNeverWrittenOverByTheNextCaptures) {
    m_spScreen->AddDisplay(1, 0, 0, 64, 48);
    ASSERT_TRUE(m_spScreen->SetPixel(1, 10, 10, 0x00000001));
    CScreenGrabber grabber;
    OrluneImage picture(orlune::eImageRaw);
    ASSERT_EQ(grabber.CaptureAtDefaultSize(picture), 1);

    auto handed = std::make_unique<OrluneImage>(static_cast<const IOrluneImage&>(picture));
    std::atomic<bool> stop{false};
    std::promise<void> started;
    std::promise<bool> unchanged;
    std::thread reader([frame = std::move(handed), &stop, &started, &unchanged] {
        const std::uint64_t first = Checksum(*frame);
        const bool firstPixel = PixelAt(*frame, 10, 10) == 0xFF000001u;
        started.set_value();
        bool same = firstPixel;
        while (!stop.load()) {
            same = same && Checksum(*frame) == first;
        }
        unchanged.set_value(same && Checksum(*frame) == first);
    });
    ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    for (std::uint32_t frame = 2; frame < 40; ++frame) {
        ASSERT_TRUE(m_spScreen->SetPixel(1, 10, 10, frame));
        ASSERT_EQ(grabber.CaptureAtDefaultSize(picture), 1);
        ASSERT_EQ(PixelAt(picture, 10, 10), 0xFF000000u | frame);
    }
    stop.store(true);
    std::future<bool> result = unchanged.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    reader.join();
    EXPECT_TRUE(result.get());

    // Nobody else holds the picture's buffer now: it is written in place.
    const std::uint8_t* const room = picture.GetPixelData()->GetData();
    ASSERT_TRUE(m_spScreen->SetPixel(1, 10, 10, 0x00000099));
    ASSERT_EQ(grabber.CaptureAtDefaultSize(picture), 1);
    EXPECT_EQ(picture.GetPixelData()->GetData(), room);
    EXPECT_EQ(PixelAt(picture, 10, 10), 0xFF000099u);
}

}  // namespace
