#pragma once

#include <chrono>
#include <cstddef>

// The student daemon's limits: how often and how fast it starts the student
// application again, how long it waits for a copy that stays silent or does
// not end, and how long it waits for the system's services. The owners take
// their figures from here.
namespace orlune::limits {

// Looking for the application's copy after a decision (AppTracker)
// Pace of the looks, and their number: a copy that never shows is not looked for without end.
inline constexpr std::chrono::milliseconds kAppPollInterval{500};
inline constexpr std::size_t kAppPolls = 12;
// Starts in a row that replace copies found stuck, before the daemon leaves them be.
inline constexpr std::size_t kReplacedRestarts = 3;

// A watched copy that says nothing (CSilenceWatch)
// Many heartbeats long: only a main loop stuck for most of a minute counts as silent.
inline constexpr std::chrono::milliseconds kSilenceGrace = std::chrono::seconds{60};

// The start back-off of a copy that keeps ending at once (CRestartPacing)
// A copy that ran this long ends the run of quick ends.
inline constexpr std::chrono::milliseconds kRestartSteadyLife = std::chrono::seconds{10};
// The first pause, doubled per quick end up to the last: a copy that fails at
// start-up is not started again as fast as it can fail.
inline constexpr std::chrono::milliseconds kRestartFirstPause = std::chrono::seconds{2};
inline constexpr std::chrono::milliseconds kRestartMaxPause = std::chrono::seconds{60};

// Waits for others
// A question to logind before a start: a stuck logind does not hold the daemon.
inline constexpr std::chrono::milliseconds kLogindCallTimeout = std::chrono::seconds{5};
// A question to polkit about a power command: only those without a prompt are answered.
inline constexpr std::chrono::milliseconds kPowerAuthorisationTimeout = std::chrono::seconds{30};
// Ending every copy at the package's removal: copies that ignore SIGTERM are killed after it.
inline constexpr std::chrono::milliseconds kEndApplicationsGrace = std::chrono::seconds{10};

}  // namespace orlune::limits
