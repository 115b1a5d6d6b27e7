#pragma once

// Only for test programs: the support library links no test framework, as
// the fuzz targets use it too.

#include <chrono>

#include <gtest/gtest.h>

#include "OrluneTestTallyPick.h"

// Expects the tally, as its owner makes it, to keep a connection in its
// first five seconds while an older one is there to go, even when its host
// comes more often, and past five seconds to make the host that comes more
// often pay: links of 4.9 and 5.1 s tell the grace apart.
inline void OrluneExpectAGraceOfFiveSeconds(const COrluneAddressTally& tally) {
    using std::chrono::milliseconds;
    struct Case {
        int quietAgeMs;
        int frequentAgeMs;
        EOrluneTallyPick closed;
    };
    const Case cases[] = {
        {5100, 4900, EOrluneTallyPick::eQuiet},
        {5100, 0, EOrluneTallyPick::eQuiet},
        {20000, 4900, EOrluneTallyPick::eQuiet},
        {5300, 5100, EOrluneTallyPick::eFrequent},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrlunePickBetween(tally, milliseconds(c.quietAgeMs), milliseconds(c.frequentAgeMs)), c.closed)
            << "quiet " << c.quietAgeMs << " ms, frequent " << c.frequentAgeMs << " ms";
    }
}
