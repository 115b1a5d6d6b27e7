#include "DisplayCommon.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <thread>

#include "BgraResampler.h"
#include "OrluneGuard.h"
#include "OrluneImage.h"
#include "OrluneLogger.h"
#include "OrluneMemoryBuffer.h"
#include "OrlunePlatformLimits.h"
#include "PlatformBackends.h"
#include "SystemCommon.h"

namespace Platform {

namespace {

constexpr std::size_t kMaxDisplays = orlune::limits::kDisplays;

std::vector<MonitorInfo> ListActiveDisplays() {
    std::vector<MonitorInfo> displays;
    const std::shared_ptr<IDisplayBackend> backend = GetDisplayBackend();
    if (!backend || !backend->ListDisplays(displays)) {
        return {};
    }
    if (displays.size() > kMaxDisplays) {
        displays.resize(kMaxDisplays);
    }
    return displays;
}

// Gives out a raw 32-bit description and room for its pixels, all of them
// counted as used; out is reset when it cannot have them.
std::uint8_t* ReadyRaw32(IOrluneImage& out, std::uint32_t width, std::uint32_t height) {
    const std::uint64_t n = std::uint64_t{width} * height * 4;
    if (width == 0 || height == 0 || width > UINT16_MAX || height > UINT16_MAX || n > INT_MAX) {
        out.Reset();
        return nullptr;
    }
    out.SetType(orlune::eImageRaw);
    out.SetWidth(static_cast<std::uint16_t>(width));
    out.SetHeight(static_cast<std::uint16_t>(height));
    out.SetPixelDepth(32);
    out.PrepareDataBuffer(static_cast<int>(n), false);
    const std::shared_ptr<COrluneMemoryBuffer> buffer = out.GetPixelData();
    if (!buffer || buffer->GetData() == nullptr || !buffer->SetLength(static_cast<std::uint32_t>(n))) {
        out.Reset();
        return nullptr;
    }
    return buffer->GetData();
}

// Copies width pixels and makes each opaque, eight bytes at a time: the
// copy is bound by memory, so setting the fourth byte on the way costs
// nothing, where a pass over every fourth byte on its own costs as much as
// the copy.
void CopyRowOpaque(const std::uint8_t* source, std::uint8_t* target, std::uint32_t width) {
    constexpr std::uint64_t kAlpha = 0xFF000000FF000000ull;
    const std::size_t pairs = width / 2u;
    for (std::size_t i = 0; i < pairs; ++i) {
        std::uint64_t word;
        std::memcpy(&word, source + i * 8, 8);
        word |= kAlpha;
        std::memcpy(target + i * 8, &word, 8);
    }
    if (width % 2u != 0) {
        std::uint32_t pixel;
        std::memcpy(&pixel, source + pairs * 8, 4);
        pixel |= 0xFF000000u;
        std::memcpy(target + pairs * 8, &pixel, 4);
    }
}

// Packs a lent frame into out and makes every pixel opaque: the fourth byte
// of a captured pixel carries nothing. A spreader shares the lines out.
bool CopyOpaque(const NativeFrame& frame, IOrluneImage& out, const Display::LineSpreader* spread) {
    std::uint8_t* target = ReadyRaw32(out, frame.width, frame.height);
    if (target == nullptr) {
        return false;
    }
    struct Copy {
        const NativeFrame& frame;
        std::uint8_t* target;
    } job{frame, target};
    // One reference keeps the function object within its own room: a
    // capture asks for no memory.
    const Display::LineCopy copy = [&job](std::uint32_t first, std::uint32_t last) {
        const NativeFrame& lent = job.frame;
        const std::size_t rowBytes = std::size_t{lent.width} * 4;
        if (lent.bytesPerLine == rowBytes) {
            // Packed rows: one run over the band.
            CopyRowOpaque(lent.data + first * rowBytes, job.target + first * rowBytes, lent.width * (last - first));
            return;
        }
        for (std::uint32_t y = first; y < last; ++y) {
            CopyRowOpaque(lent.data + y * lent.bytesPerLine, job.target + y * rowBytes, lent.width);
        }
    };
    if (spread != nullptr && *spread) {
        (*spread)(frame.height, copy);
    } else {
        copy(0, frame.height);
    }
    return true;
}

// Leaves out with a buffer no other image holds. The copy of the pointer
// taken here also orders the check after another thread's release of its
// last copy (the count changes with acquire-release operations), so that
// our writes cannot meet that thread's last reads.
void OwnBuffer(IOrluneImage& out) {
    const std::shared_ptr<COrluneMemoryBuffer> buffer = out.GetPixelData();
    if (buffer && buffer.use_count() > 2) {
        out.Reset();
    }
}

bool IsSaneFrame(const NativeFrame& frame) {
    return frame.data != nullptr && frame.width != 0 && frame.height != 0 && frame.width <= UINT16_MAX &&
           frame.height <= UINT16_MAX && frame.bytesPerLine >= std::size_t{frame.width} * 4;
}

}  // namespace

std::shared_ptr<IDisplay> CreateDisplayObj(std::uint32_t parameter) {
    return std::make_shared<Display>(parameter);
}

Display::Display(std::uint32_t parameter) {
    if (!Init(parameter)) {
        orlune::LogWarning("Platform::Init() failed!");
    }
}

Display::~Display() {
    if (!Uninit()) {
        orlune::LogWarning("Platform::Uninit() failed!");
    }
}

bool Display::Init(std::uint32_t /*parameter*/) {
    // Nothing to prepare: every call reaches the display layer afresh, and a
    // layer that cannot be reached reads as no displays (a display object is
    // made for every picture while no X server is there).
    return true;
}

bool Display::Uninit() {
    return true;
}

std::uint8_t Display::GetAvailableSourcesCount() const {
    return static_cast<std::uint8_t>(ListActiveDisplays().size());
}

std::vector<DisplayId> Display::GetAvailableSourceIDs() const {
    std::vector<DisplayId> ids;
    for (const MonitorInfo& display : ListActiveDisplays()) {
        ids.push_back(display.id);
    }
    return ids;
}

DisplayId Display::GetMainSourceID() const {
    const std::vector<MonitorInfo> displays = ListActiveDisplays();
    const auto primary = std::find_if(displays.begin(), displays.end(), [](const auto& d) { return d.primary; });
    if (primary != displays.end()) {
        return primary->id;
    }
    return displays.empty() ? 0 : displays.front().id;
}

std::vector<Rect16> Display::GetAvailableSourcesFrames() {
    std::vector<Rect16> frames;
    for (const MonitorInfo& display : ListActiveDisplays()) {
        frames.push_back(Rect16{static_cast<std::int16_t>(display.x), static_cast<std::int16_t>(display.y),
                                static_cast<std::int16_t>(display.width), static_cast<std::int16_t>(display.height)});
    }
    return frames;
}

ImageList Display::CaptureAllSources() {
    return Capture(0, 0, false, orlune::eResampleNone, GetAvailableSourceIDs());
}

ImageList Display::CaptureSources(const std::vector<DisplayId>& ids) {
    return Capture(0, 0, false, orlune::eResampleNone, ids);
}

ImageList Display::CaptureAllSourcesAtResolution(std::uint16_t width, std::uint16_t height,
                                                 orlune::ResampleQuality quality) {
    return Capture(width, height, false, quality, GetAvailableSourceIDs());
}

ImageList Display::CaptureSourcesAtResolution(std::uint16_t width, std::uint16_t height,
                                              orlune::ResampleQuality quality, const std::vector<DisplayId>& ids) {
    return Capture(width, height, false, quality, ids);
}

ImageList Display::CaptureAllSourcesAtResolutionKeepAspect(std::uint16_t width, std::uint16_t height,
                                                           orlune::ResampleQuality quality) {
    return Capture(width, height, true, quality, GetAvailableSourceIDs());
}

ImageList Display::CaptureSourcesAtResolutionKeepAspect(std::uint16_t width, std::uint16_t height,
                                                        orlune::ResampleQuality quality,
                                                        const std::vector<DisplayId>& ids) {
    return Capture(width, height, true, quality, ids);
}

ImageList Display::Capture(std::uint16_t width, std::uint16_t height, bool keepAspect, orlune::ResampleQuality quality,
                           const std::vector<DisplayId>& ids) {
    return ORLUNE_GUARDED(ImageList{}, [&] {
        ImageList result(ids.size());
        const std::size_t stride = System::GetMaxHWThreads();
        const std::size_t workers = std::min({ids.size(), kMaxDisplays, stride});
        std::vector<char> finished(workers, 0);
        const auto work = [&](std::size_t worker) {
            finished[worker] = ORLUNE_GUARDED(false, [&] {
                for (std::size_t slot = worker; slot < ids.size(); slot += stride) {
                    auto image = std::make_unique<OrluneImage>(orlune::eImageRaw);
                    if (CaptureOne(ids[slot], width, height, keepAspect, false, quality, *image, nullptr)) {
                        result[slot] = std::move(image);
                    }
                }
                return true;
            });
        };
        {
            // Declared after the result, so that the threads are joined before
            // it goes, also when starting one of them fails.
            std::vector<std::jthread> threads;
            for (std::size_t worker = 1; worker < workers; ++worker) {
                threads.emplace_back(work, worker);
            }
            if (workers != 0) {
                work(0);
            }
        }
        if (std::find(finished.begin(), finished.end(), 0) != finished.end()) {
            return ImageList{};
        }
        return result;
    });
}

bool Display::CaptureOne(DisplayId id, std::uint16_t width, std::uint16_t height, bool keepAspect, bool shrinkOnly,
                         orlune::ResampleQuality quality, OrluneImage& out, const LineSpreader* spread) {
    const std::shared_ptr<IDisplayBackend> backend = GetDisplayBackend();
    if (!backend) {
        return false;
    }
    // One reference in the callback keeps it within the function object's
    // own room: a capture asks for no memory.
    struct Request {
        std::uint16_t width;
        std::uint16_t height;
        bool keepAspect;
        bool shrinkOnly;
        orlune::ResampleQuality quality;
        OrluneImage& out;
        const LineSpreader* spread;
    } request{width, height, keepAspect, shrinkOnly, quality, out, spread};
    return backend->CaptureDisplay(id, [&request](const NativeFrame& frame) {
        if (!IsSaneFrame(frame)) {
            return false;
        }
        std::uint16_t targetWidth = request.width;
        std::uint16_t targetHeight = request.height;
        if (request.shrinkOnly) {
            targetWidth = static_cast<std::uint16_t>(std::min<std::uint32_t>(targetWidth, frame.width));
            targetHeight = static_cast<std::uint16_t>(std::min<std::uint32_t>(targetHeight, frame.height));
        }
        if (targetWidth == 0 || targetHeight == 0 ||
            (request.shrinkOnly && targetWidth == frame.width && targetHeight == frame.height)) {
            return CopyOpaque(frame, request.out, request.spread);
        }
        if (request.keepAspect) {
            OrluneImage::ScaleSizeByAspect(static_cast<std::uint16_t>(frame.width),
                                           static_cast<std::uint16_t>(frame.height), targetWidth, targetHeight);
        }
        std::uint8_t* target = ReadyRaw32(request.out, targetWidth, targetHeight);
        const BgraResampler::View view{frame.data, frame.width, frame.height, frame.bytesPerLine};
        return target != nullptr &&
               BgraResampler::Resample(view, target, targetWidth, targetHeight, request.quality, true);
    });
}

bool Display::CaptureSourceInto(DisplayId id, OrluneImage& out, const LineSpreader* spread) {
    return CaptureInPlace(id, 0, 0, orlune::eResampleNone, out, spread);
}

bool Display::CaptureSourceFittedInto(DisplayId id, std::uint16_t width, std::uint16_t height,
                                      orlune::ResampleQuality quality, OrluneImage& out) {
    return CaptureInPlace(id, width, height, quality, out, nullptr);
}

bool Display::CaptureInPlace(DisplayId id, std::uint16_t width, std::uint16_t height, orlune::ResampleQuality quality,
                             OrluneImage& out, const LineSpreader* spread) {
    return ORLUNE_GUARDED(false, [&] {
        OwnBuffer(out);
        if (!CaptureOne(id, width, height, true, true, quality, out, spread)) {
            out.Reset();
            return false;
        }
        return true;
    });
}

DisplayId Display::ListMainSource(std::vector<MonitorInfo>& displays) {
    displays.clear();
    const std::shared_ptr<IDisplayBackend> backend = GetDisplayBackend();
    if (!backend || !backend->ListDisplays(displays)) {
        displays.clear();
        return 0;
    }
    const auto primary = std::find_if(displays.begin(), displays.end(), [](const auto& d) { return d.primary; });
    if (primary != displays.end()) {
        return primary->id;
    }
    return displays.empty() ? 0 : displays.front().id;
}

bool Display::ResampleImage(const IOrluneImage& image, std::uint16_t width, std::uint16_t height, bool keepAspect,
                            orlune::ResampleQuality quality, IOrluneImage& out) {
    return ORLUNE_GUARDED(false, [&] {
        const std::shared_ptr<COrluneMemoryBuffer> pixels = image.GetPixelData();
        const std::uint64_t size = std::uint64_t{image.GetWidth()} * image.GetHeight() * 4;
        if (&out == &image || image.IsEmpty() || image.GetType() != orlune::eImageRaw || image.GetPixelDepth() != 32 ||
            !pixels || pixels->GetCapacity() < size) {
            return false;
        }
        std::uint16_t targetWidth = width;
        std::uint16_t targetHeight = height;
        if (keepAspect) {
            OrluneImage::ScaleSizeByAspect(image.GetWidth(), image.GetHeight(), targetWidth, targetHeight);
        }
        if (targetWidth == 0 || targetHeight == 0) {
            return false;
        }
        // The source stays alive through pixels; a target sharing it gets
        // a buffer of its own rather than overwriting what it reads.
        if (out.GetPixelData() == pixels) {
            out.Reset();
        }
        std::uint8_t* target = ReadyRaw32(out, targetWidth, targetHeight);
        const BgraResampler::View view{pixels->GetData(), image.GetWidth(), image.GetHeight(),
                                       std::size_t{image.GetWidth()} * 4};
        return target != nullptr && BgraResampler::Resample(view, target, targetWidth, targetHeight, quality, false);
    });
}

}  // namespace Platform
