#include "ScreenGrabber.h"

#include <utility>

#include "DisplayCommon.h"
#include "OrluneImage.h"
#include "OrluneLogger.h"

CScreenGrabber::CScreenGrabber() : m_spDisplay(std::make_shared<Platform::Display>(0)) {}

CScreenGrabber::~CScreenGrabber() = default;

std::uint8_t CScreenGrabber::CaptureAtDefaultSize(IOrluneImage& out) {
    Platform::ImageList images = m_spDisplay->CaptureAllSources();
    return CollateImages(images, out);
}

std::uint8_t CScreenGrabber::CaptureAtDefaultSize(const std::vector<Platform::DisplayId>& ids, IOrluneImage& out) {
    Platform::ImageList images = m_spDisplay->CaptureSources(ids);
    return CollateImages(images, out);
}

std::uint8_t CScreenGrabber::CaptureAtCustomSize(std::uint16_t width, std::uint16_t height,
                                                 orlune::ResampleQuality quality, IOrluneImage& out) {
    Platform::ImageList images = m_spDisplay->CaptureAllSourcesAtResolution(width, height, quality);
    return CollateImages(images, out);
}

std::uint8_t CScreenGrabber::CaptureAtCustomSize(std::uint16_t width, std::uint16_t height,
                                                 orlune::ResampleQuality quality,
                                                 const std::vector<Platform::DisplayId>& ids, IOrluneImage& out) {
    Platform::ImageList images = m_spDisplay->CaptureSourcesAtResolution(width, height, quality, ids);
    return CollateImages(images, out);
}

std::uint8_t CScreenGrabber::CaptureAtCustomSizeKeepAspect(std::uint16_t width, std::uint16_t height,
                                                           orlune::ResampleQuality quality, IOrluneImage& out) {
    Platform::ImageList images = m_spDisplay->CaptureAllSourcesAtResolutionKeepAspect(width, height, quality);
    return CollateImages(images, out);
}

std::uint8_t CScreenGrabber::CaptureAtCustomSizeKeepAspect(std::uint16_t width, std::uint16_t height,
                                                           orlune::ResampleQuality quality,
                                                           const std::vector<Platform::DisplayId>& ids,
                                                           IOrluneImage& out) {
    Platform::ImageList images = m_spDisplay->CaptureSourcesAtResolutionKeepAspect(width, height, quality, ids);
    return CollateImages(images, out);
}

std::uint8_t CScreenGrabber::CollateImages(Platform::ImageList& images, IOrluneImage& out) const {
    out.Reset();
    std::uint8_t placed = 0;
    for (const std::unique_ptr<IOrluneImage>& image : images) {
        if (!image || image->IsEmpty()) {
            continue;
        }
        OrluneImage working(std::move(out));
        if (!working.GetCombinedImage(*image, working.GetWidth(), 0, out)) {
            // What was placed so far stays; the picture cannot grow further.
            out.Reset();
            if (!working.IsEmpty()) {
                working.MoveTo(out);
            }
            orlune::LogError("CScreenGrabber::CollateImages - a display does not fit beside the others.");
            continue;
        }
        ++placed;
    }
    return placed;
}
