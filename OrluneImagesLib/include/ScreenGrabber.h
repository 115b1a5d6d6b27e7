#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "IOrluneImage.h"
#include "PlatformTypes.h"

#include "DisplayCommon.h"

// Captures displays and places them side by side, left to right in the order
// given, aligned at the top, in one raw image; below a display lower than the
// tallest one the picture is zero bytes. Every capture returns how many
// displays it placed (0: nothing captured, the output emptied).
//
// One display is captured straight into the output, on the calling thread:
// the output's own buffer is written over when the output is its only
// holder, so a caller that captures into the same image frame after frame
// asks for no memory once the size is steady. A frame that the caller keeps
// (a copy of the image sharing its buffer, on this thread or another) is
// never written over: the output then gets a new buffer. Several displays
// are captured into fresh images and collated. Used by one thread at a time.
class CScreenGrabber {
public:
    CScreenGrabber();
    ~CScreenGrabber();

    // At native size: all active displays, or the listed ones.
    std::uint8_t CaptureAtDefaultSize(IOrluneImage& out);
    std::uint8_t CaptureAtDefaultSize(const std::vector<Platform::DisplayId>& ids, IOrluneImage& out);
    // Each display stretched to width x height.
    std::uint8_t CaptureAtCustomSize(std::uint16_t width, std::uint16_t height, orlune::ResampleQuality quality,
                                     IOrluneImage& out);
    std::uint8_t CaptureAtCustomSize(std::uint16_t width, std::uint16_t height, orlune::ResampleQuality quality,
                                     const std::vector<Platform::DisplayId>& ids, IOrluneImage& out);
    // Each display fitted into width x height keeping its aspect.
    std::uint8_t CaptureAtCustomSizeKeepAspect(std::uint16_t width, std::uint16_t height,
                                               orlune::ResampleQuality quality, IOrluneImage& out);
    std::uint8_t CaptureAtCustomSizeKeepAspect(std::uint16_t width, std::uint16_t height,
                                               orlune::ResampleQuality quality,
                                               const std::vector<Platform::DisplayId>& ids, IOrluneImage& out);

    // The main display (the primary one, else the first) fitted into width x
    // height keeping its aspect and never enlarged; a 0 side means native
    // size. The area-averaging resampler reads the display's own picture, so
    // no full-size copy is made.
    std::uint8_t CaptureMainDisplayFitted(std::uint16_t width, std::uint16_t height, IOrluneImage& out);

    // Shares out the copy of a single display captured at native size (none,
    // the default: the calling thread copies).
    void SetLineSpreader(Platform::Display::LineSpreader spread);

    // Places the non-empty images side by side into out. A display that would
    // make the picture wider than 65535 pixels is left out (logged).
    std::uint8_t CollateImages(Platform::ImageList& images, IOrluneImage& out) const;

private:
    // The one-display path; out must be an OrluneImage to be written in place.
    std::uint8_t CaptureOneInto(Platform::DisplayId id, IOrluneImage& out);

    std::shared_ptr<Platform::Display> m_spDisplay;
    // The displays as last listed, their room kept from capture to capture.
    std::vector<Platform::MonitorInfo> m_vecDisplays;
    Platform::Display::LineSpreader m_spread;
};
