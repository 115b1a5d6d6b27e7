#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "IOrluneImage.h"
#include "PlatformTypes.h"

namespace Platform {
class Display;
}

// Captures displays and places them side by side, left to right in the order
// given, aligned at the top, in one raw image; below a display lower than the
// tallest one the picture is zero bytes. Every capture first empties the
// output and returns how many displays it placed (0: nothing captured).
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

    // Places the non-empty images side by side into out. A display that would
    // make the picture wider than 65535 pixels is left out (logged).
    std::uint8_t CollateImages(Platform::ImageList& images, IOrluneImage& out) const;

private:
    std::shared_ptr<Platform::Display> m_spDisplay;
};
