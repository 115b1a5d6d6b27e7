#include "ScreenGrabber.h"

#include <utility>

#include "DisplayCommon.h"
#include "OrluneImage.h"
#include "OrluneLogger.h"

CScreenGrabber::CScreenGrabber() : m_spDisplay(std::make_shared<Platform::Display>(0)) {}

CScreenGrabber::~CScreenGrabber() = default;

std::uint8_t CScreenGrabber::CaptureAtDefaultSize(IOrluneImage& out) {
    const Platform::DisplayId main = Platform::Display::ListMainSource(m_vecDisplays);
    if (m_vecDisplays.size() == 1) {
        return CaptureOneInto(main, out);
    }
    Platform::ImageList images = m_spDisplay->CaptureAllSources();
    return CollateImages(images, out);
}

std::uint8_t CScreenGrabber::CaptureAtDefaultSize(const std::vector<Platform::DisplayId>& ids, IOrluneImage& out) {
    if (ids.size() == 1) {
        return CaptureOneInto(ids.front(), out);
    }
    Platform::ImageList images = m_spDisplay->CaptureSources(ids);
    return CollateImages(images, out);
}

std::uint8_t CScreenGrabber::CaptureMainDisplayFitted(std::uint16_t width, std::uint16_t height, IOrluneImage& out) {
    auto* image = dynamic_cast<OrluneImage*>(&out);
    const Platform::DisplayId main = Platform::Display::ListMainSource(m_vecDisplays);
    if (image == nullptr || m_vecDisplays.empty()) {
        out.Reset();
        return 0;
    }
    return Platform::Display::CaptureSourceFittedInto(main, width, height, orlune::eResampleMedium, *image) ? 1 : 0;
}

std::uint8_t CScreenGrabber::CaptureOneInto(Platform::DisplayId id, IOrluneImage& out) {
    if (auto* image = dynamic_cast<OrluneImage*>(&out)) {
        return Platform::Display::CaptureSourceInto(id, *image, m_spread ? &m_spread : nullptr) ? 1 : 0;
    }
    Platform::ImageList images = m_spDisplay->CaptureSources({id});
    return CollateImages(images, out);
}

void CScreenGrabber::SetLineSpreader(Platform::Display::LineSpreader spread) {
    m_spread = std::move(spread);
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
