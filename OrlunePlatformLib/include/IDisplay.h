#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "PlatformTypes.h"

namespace Platform {

// The active displays of this machine and their pictures. Captures hand back
// one slot per display in the order of GetAvailableSourceIDs (the "display
// index"), each a packed 32-bit blue-green-red-alpha raw image with alpha
// 0xFF, or empty when that display could not be captured.
class IDisplay {
public:
    virtual ~IDisplay() = default;

    virtual ImageList CaptureAllSources() = 0;
    // At most 255; 0 when the displays cannot be listed.
    virtual std::uint8_t GetAvailableSourcesCount() const = 0;
    // Each display stretched to width x height; a 0 side means native size.
    virtual ImageList CaptureAllSourcesAtResolution(std::uint16_t width, std::uint16_t height,
                                                    orlune::ResampleQuality quality) = 0;
    virtual std::vector<DisplayId> GetAvailableSourceIDs() const = 0;
};

// A new display object; the parameter is kept for callers and unused here.
std::shared_ptr<IDisplay> CreateDisplayObj(std::uint32_t parameter);

}  // namespace Platform
