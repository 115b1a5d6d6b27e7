#pragma once

#include <chrono>
#include <cstddef>

// The student helper's limits: how much one request may hand the privileged
// helper to write, and how long the helper stays after it was started or
// last used. The owners take their figures from here.
namespace orlune::limits {

// Requests to change the machine's preferences (CStudentHelperTool)
// The network settings' text: a peer cannot make root write a huge machine file.
inline constexpr std::size_t kNetworkSettingsBytes = 4096;

// The helper's life (OrluneHelper)
// A "kill" waits until the helper has run this long: a client asking again at once finds it.
inline constexpr std::chrono::milliseconds kHelperMinimumLifetime = std::chrono::seconds{10};
// Idle this long, the helper ends; its socket unit starts it again on demand.
inline constexpr std::chrono::milliseconds kHelperIdleTime = std::chrono::seconds{30};
// Pace of the idle check of a helper that is still busy.
inline constexpr std::chrono::milliseconds kHelperIdleCheckInterval = std::chrono::seconds{1};

}  // namespace orlune::limits
