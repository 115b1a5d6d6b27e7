#pragma once

#include <cstdint>
#include <vector>

#include "IDisplay.h"
#include "PlatformTypes.h"

class OrluneImage;

namespace Platform {

// The display layer over the installed display backend (see
// PlatformBackends.h). It holds no state, so one object may serve several
// threads. Captures spread the displays over at most
// System::GetMaxHWThreads() workers, the first on the calling thread, and
// return once all have finished; a display that cannot be captured leaves
// its slot empty.
class Display : public IDisplay {
public:
    // Logs "Platform::Init() failed!" when no display facility can be
    // reached; the object is still usable and reports no displays.
    explicit Display(std::uint32_t parameter);
    ~Display() override;

    ImageList CaptureAllSources() override;
    std::uint8_t GetAvailableSourcesCount() const override;
    ImageList CaptureAllSourcesAtResolution(std::uint16_t width, std::uint16_t height,
                                            orlune::ResampleQuality quality) override;
    std::vector<DisplayId> GetAvailableSourceIDs() const override;

    // The primary display, else the first; 0 when there is none.
    DisplayId GetMainSourceID() const;
    ImageList CaptureSources(const std::vector<DisplayId>& ids);
    ImageList CaptureSourcesAtResolution(std::uint16_t width, std::uint16_t height, orlune::ResampleQuality quality,
                                         const std::vector<DisplayId>& ids);
    ImageList CaptureAllSourcesAtResolutionKeepAspect(std::uint16_t width, std::uint16_t height,
                                                      orlune::ResampleQuality quality);
    ImageList CaptureSourcesAtResolutionKeepAspect(std::uint16_t width, std::uint16_t height,
                                                   orlune::ResampleQuality quality, const std::vector<DisplayId>& ids);

    // A scaled raw copy of a 32-bit raw image, fitted into the box when
    // keepAspect is set; false for an empty or non-raw image or a 0 side.
    static bool ResampleImage(const IOrluneImage& image, std::uint16_t width, std::uint16_t height, bool keepAspect,
                              orlune::ResampleQuality quality, IOrluneImage& out);
    // The bounds of every active display, in the order of the ids.
    static std::vector<Rect16> GetAvailableSourcesFrames();

private:
    static bool Init(std::uint32_t parameter);
    static bool Uninit();
    // Both sides non-zero scale the captures; otherwise native size.
    ImageList Capture(std::uint16_t width, std::uint16_t height, bool keepAspect, orlune::ResampleQuality quality,
                      const std::vector<DisplayId>& ids);
    static bool CaptureOne(DisplayId id, std::uint16_t width, std::uint16_t height, bool keepAspect,
                           orlune::ResampleQuality quality, OrluneImage& out);
};

}  // namespace Platform
