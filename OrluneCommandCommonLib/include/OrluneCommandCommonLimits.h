#pragma once

#include <cstdint>

// The teacher's features' limits: the paces they ask of the students'
// computers.
namespace orlune::limits {

// Live view (COrluneFeatureLiveView).
// Frames a second each student sends: a full class watched at once stays within the teacher's link.
inline constexpr std::uint32_t kLiveViewFramesPerSecond = 1;

}  // namespace orlune::limits
