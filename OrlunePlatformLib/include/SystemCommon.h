#pragma once

#include <cstdint>

namespace Platform {

class System {
public:
    // How many workers parallel work may use: the hardware threads that the
    // standard library reports, at least 1 (it may report 0) and at most 255.
    static std::uint8_t GetMaxHWThreads();
    // Makes GetMaxHWThreads report count (1 to 255) instead, so that tests
    // and benchmarks can choose the parallelism; 0 goes back to the hardware.
    static void OverrideMaxHWThreads(std::uint8_t count);
};

}  // namespace Platform
