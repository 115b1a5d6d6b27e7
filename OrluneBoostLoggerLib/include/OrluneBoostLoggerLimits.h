#pragma once

#include <chrono>
#include <cstddef>

// The logger's limits: how many lines a peer that provokes them at will can
// put into the log, and how much of one line a console reader is handed.
namespace orlune::limits {

// Lines a rate-limited route passes per period (COrluneLogRateLimit); the others are counted, not written.
inline constexpr std::size_t kLogLinesPerPeriod = 5;
// The period those lines are counted in.
inline constexpr std::chrono::seconds kLogPeriod{10};
// What one write to a pipe takes whole, the newline included: a longer console line is cut (COrluneConsoleBackend).
inline constexpr std::size_t kConsoleLineBytes = 4096;

}  // namespace orlune::limits
