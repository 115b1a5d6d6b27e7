#pragma once

#include <memory>
#include <string>

#include "IDisplayBackend.h"

namespace Platform {

// Displays of an X11 server: the active XRandR monitors (id = the monitor's
// first output, or its name atom for a monitor without outputs; the whole
// screen as one display when the server lists none), captured with XShm
// (XGetImage where shared memory cannot be used) into blue-green-red frames.
// Connections are opened when needed and kept for reuse, one per capture
// running at the same time, each with its own shared-memory segment.
class DisplayX11 : public IDisplayBackend {
public:
    // An empty name means the server named by DISPLAY.
    explicit DisplayX11(std::string displayName = {});
    ~DisplayX11() override;

    bool ListDisplays(std::vector<MonitorInfo>& displays) override;
    bool CaptureDisplay(DisplayId id, const std::function<bool(const NativeFrame&)>& consume) override;

private:
    class Impl;
    std::unique_ptr<Impl> m_spImpl;
};

}  // namespace Platform
