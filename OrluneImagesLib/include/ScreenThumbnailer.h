#pragma once

#include <cstdint>

#include "OrluneImage.h"
#include "OrluneJpegHandle.h"
#include "ScreenGrabber.h"

// JPEG pictures of the main display fitted into a box, made with a grabber,
// a raw picture and a compressor that live as long as the thumbnailer, so
// that only the stream handed out is new memory. Used by one thread at a
// time.
class CScreenThumbnailer {
public:
    CScreenThumbnailer();

    // The main display fitted into width x height keeping its aspect, never
    // enlarged (a side of 0 means native size); false when the screen cannot
    // be captured.
    bool Capture(std::uint16_t width, std::uint16_t height);
    // The last captured picture encoded at quality (passed on unchanged)
    // into a new buffer of jpeg; false when it cannot be encoded.
    bool Encode(std::uint8_t quality, OrluneImage& jpeg) const;
    // Both in one.
    bool Make(std::uint16_t width, std::uint16_t height, std::uint8_t quality, OrluneImage& jpeg);
    // The raw picture of the last capture, until the next one.
    const OrluneImage& GetPicture() const { return m_picture; }

private:
    CScreenGrabber m_grabber;
    OrluneImage m_picture;
    orlune::JpegHandle m_compressor;
};
