#pragma once

#include <cstdint>
#include <functional>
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
    // Copies the lines [first, last) of a lent picture.
    using LineCopy = std::function<void(std::uint32_t first, std::uint32_t last)>;
    // Runs copy over bands that together cover the lines [0, lines) once
    // each, on as many threads at once as it likes, and returns when all
    // are copied.
    using LineSpreader = std::function<void(std::uint32_t lines, const LineCopy& copy)>;

    // Made without reaching the display layer; while it cannot be reached
    // the object reports no displays and captures nothing, quietly.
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

    // One display at native size, captured on the calling thread into out.
    // out's own buffer is written over when out is its only holder, so that
    // a caller capturing into the same image again and again asks for no
    // memory once the size is steady; a buffer that another image still
    // shares (a frame handed out and kept, on any thread) is never written
    // over: out then gets a new one. False, out reset, when the display
    // cannot be captured. A spreader, when given, shares out the copy of
    // the lent picture.
    static bool CaptureSourceInto(DisplayId id, OrluneImage& out, const LineSpreader* spread = nullptr);
    // The same fitted into width x height keeping its aspect, never
    // enlarged; a 0 side means native size.
    static bool CaptureSourceFittedInto(DisplayId id, std::uint16_t width, std::uint16_t height,
                                        orlune::ResampleQuality quality, OrluneImage& out);
    // Lists the active displays into displays (its room is reused) and
    // returns the primary one, else the first; 0 when there is none.
    static DisplayId ListMainSource(std::vector<MonitorInfo>& displays);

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
    // The native or fitted capture into out's own buffer when nobody else
    // holds it.
    static bool CaptureInPlace(DisplayId id, std::uint16_t width, std::uint16_t height, orlune::ResampleQuality quality,
                               OrluneImage& out, const LineSpreader* spread);
    // keepAspect fits into the box; shrinkOnly first narrows the box to the
    // display's own size; spread (may be null) shares out a copy at native
    // size.
    static bool CaptureOne(DisplayId id, std::uint16_t width, std::uint16_t height, bool keepAspect, bool shrinkOnly,
                           orlune::ResampleQuality quality, OrluneImage& out, const LineSpreader* spread);
};

}  // namespace Platform
