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

// Expects the tally, as its owner makes it, to keep a connection in its
// first five seconds while an older one is there to go, even when its host
// comes more often, and past five seconds to make the host that comes more
// often pay: links of 4.9 and 5.1 s tell the grace apart.
void OrluneExpectAGraceOfFiveSeconds(const COrluneAddressTally& tally);
