#include "SystemCommon.h"

#include <sched.h>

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
    // Only the processors this thread may run on count: a process held to
    // some of them (taskset, a container's share) would otherwise start more
    // workers than can run at once, and each frame would wait for the ones
    // left queued behind the others.
    unsigned reported = 0;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
        reported = static_cast<unsigned>(CPU_COUNT(&allowed));
    }
    if (reported == 0) {
        reported = std::thread::hardware_concurrency();
    }
    // The library may report 0 (unknown), and a machine may have more threads
    // than an 8-bit count holds; neither may leave parallel work without a
    // worker.
    return static_cast<std::uint8_t>(std::clamp(reported, 1u, 255u));
}

void System::OverrideMaxHWThreads(std::uint8_t count) {
    g_nOverride.store(count);
}

}  // namespace Platform
