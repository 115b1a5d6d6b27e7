#pragma once

#include <cstdint>

// The repository's limits: how much of a classroom file, whatever put it in
// the folder, is read into memory or written.
namespace orlune::limits {

// A classroom of a few dozen students takes some ten kilobytes: a larger file is neither read nor written.
inline constexpr std::uintmax_t kClassroomFileBytes = 16 * 1024 * 1024;

}  // namespace orlune::limits
