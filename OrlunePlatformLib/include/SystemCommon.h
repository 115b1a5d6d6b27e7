#pragma once

#include <cstdint>

namespace Platform {

class System {
public:
    // How many workers parallel work may use: the hardware threads the
    // calling thread may run on (all that the system reports when that
    // cannot be read), at least 1 and at most 255.
    static std::uint8_t GetMaxHWThreads();
    // Makes GetMaxHWThreads report count (1 to 255) instead, so that tests
    // and benchmarks can choose the parallelism; 0 goes back to the hardware.
    static void OverrideMaxHWThreads(std::uint8_t count);
};

}  // namespace Platform
