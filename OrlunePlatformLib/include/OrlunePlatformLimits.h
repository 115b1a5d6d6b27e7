#pragma once

#include <cstddef>

// The platform layer's limits: how much of what the display server reports
// a process keeps. The owners take their figures from here.
namespace orlune::limits {

// Displays (Platform::Display)
// Displays listed and captured: the interface counts them in 8 bits, and a
// server reporting more cannot make a capture of each.
inline constexpr std::size_t kDisplays = 255;

}  // namespace orlune::limits
