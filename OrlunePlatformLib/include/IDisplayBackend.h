#pragma once

#include <functional>
#include <vector>

#include "PlatformTypes.h"

namespace Platform {

// The machine's displays as the display layer reads them. Every operation may
// be called from several threads at once.
class IDisplayBackend {
public:
    virtual ~IDisplayBackend() = default;

    // The active displays in a stable order, the primary marked; false (and
    // no displays) when they cannot be read.
    virtual bool ListDisplays(std::vector<MonitorInfo>& displays) = 0;
    // Captures the display with that id and lends the picture to consume for
    // the call; false when the id names no active display or the capture
    // failed, otherwise consume's result.
    virtual bool CaptureDisplay(DisplayId id, const std::function<bool(const NativeFrame&)>& consume) = 0;
};

}  // namespace Platform
