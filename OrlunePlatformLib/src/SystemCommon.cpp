#include "SystemCommon.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace Platform {

namespace {
std::atomic<std::uint8_t> g_nOverride{0};
}  // namespace

std::uint8_t System::GetMaxHWThreads() {
    const std::uint8_t chosen = g_nOverride.load();
    if (chosen != 0) {
        return chosen;
    }
    // The library may report 0 (unknown), and a machine may have more threads
    // than an 8-bit count holds; neither may leave parallel work without a
    // worker.
    const unsigned reported = std::thread::hardware_concurrency();
    return static_cast<std::uint8_t>(std::clamp(reported, 1u, 255u));
}

void System::OverrideMaxHWThreads(std::uint8_t count) {
    g_nOverride.store(count);
}

}  // namespace Platform
