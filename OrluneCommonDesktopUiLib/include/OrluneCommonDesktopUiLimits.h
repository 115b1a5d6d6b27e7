#pragma once

#include <chrono>
#include <cstddef>

// The desktop window layer's limits: how many windows the demo display makes
// for what the system reports, and the pace at which it follows display
// changes. The owners take their figures from here.
namespace orlune::limits {

// The demo display (QSMDemo)
// Displays covered: a layout reporting many more cannot make a window for each.
inline constexpr std::size_t kDemoDisplays = 16;
// Quiet time after a display change before the covers are made again: a burst
// of changes rebuilds them once.
inline constexpr std::chrono::milliseconds kDemoReconfigureQuiet{250};

}  // namespace orlune::limits
