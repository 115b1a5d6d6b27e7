#pragma once

#include <chrono>
#include <ostream>

#include "OrluneAddressTally.h"

// Which of two connections a full tally closes for a newcomer: one of a host
// that came once (quiet), and one of a host that came twice, once turned
// away (frequent), each of the given age when the newcomer arrives.
enum class EOrluneTallyPick { eQuiet, eFrequent, eNeither };
// Its name in a test's failure.
void PrintTo(EOrluneTallyPick pick, std::ostream* out);

EOrluneTallyPick OrlunePickBetween(COrluneAddressTally tally, std::chrono::milliseconds quietAge,
                                   std::chrono::milliseconds frequentAge);
