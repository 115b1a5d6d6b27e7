#pragma once

#include <cstdint>

namespace orlune {

// Raises the process's soft limit on open descriptors to its hard limit, so
// that a program holding many connections runs out of descriptors only where
// the system says it must rather than at the default soft limit of 1,024.
// Returns the soft limit in force afterwards (0 when it cannot be read); a
// failure to raise it is logged as a WARNING and leaves the limit as it was.
std::uint64_t RaiseFileLimit();

// The process's soft limit on open descriptors now; 0 when it cannot be read,
// the largest value for none.
std::uint64_t GetFileLimit();

}  // namespace orlune
