#pragma once

#include <cstdint>

namespace Platform {

// The pointer of the machine's screen. Every operation may be called from
// several threads at once.
class ICursorBackend {
public:
    virtual ~ICursorBackend() = default;

    // The pointer's position in the global pixel space of the displays.
    virtual bool GetPointer(std::int32_t& x, std::int32_t& y) = 0;
    // Shows or hides the pointer; a hide lasts until the matching show.
    virtual bool ShowPointer(bool show) = 0;
};

}  // namespace Platform
