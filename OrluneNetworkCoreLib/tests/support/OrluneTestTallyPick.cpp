#include "OrluneTestTallyPick.h"

#include <cstddef>
#include <cstdint>

EOrluneTallyPick OrlunePickBetween(COrluneAddressTally tally, std::chrono::milliseconds quietAge,
                                   std::chrono::milliseconds frequentAge) {
    constexpr std::uint32_t kQuiet = 0x0A000001;
    constexpr std::uint32_t kFrequent = 0x0A000002;
    constexpr std::uint32_t kNewcomer = 0x0A000003;
    constexpr std::size_t kRoomy = 100;
    const COrluneAddressTally::Clock::time_point now = COrluneAddressTally::Clock::time_point{} + std::chrono::hours(1);
    const char quiet = 0;
    const char frequent = 0;
    const void* none = nullptr;
    if (!tally.MakeRoom(kQuiet, kRoomy, kRoomy, none, now - quietAge) || !tally.Add(&quiet, kQuiet, now - quietAge)) {
        return EOrluneTallyPick::eNeither;
    }
    // Turned away at a bound of none, yet it came.
    tally.MakeRoom(kFrequent, 0, kRoomy, none, now - frequentAge);
    if (!tally.MakeRoom(kFrequent, kRoomy, kRoomy, none, now - frequentAge) ||
        !tally.Add(&frequent, kFrequent, now - frequentAge)) {
        return EOrluneTallyPick::eNeither;
    }
    const void* evicted = nullptr;
    if (!tally.MakeRoom(kNewcomer, kRoomy, 2, evicted, now)) {
        return EOrluneTallyPick::eNeither;
    }
    if (evicted == &quiet) {
        return EOrluneTallyPick::eQuiet;
    }
    return evicted == &frequent ? EOrluneTallyPick::eFrequent : EOrluneTallyPick::eNeither;
}

void PrintTo(EOrluneTallyPick pick, std::ostream* out) {
    switch (pick) {
        case EOrluneTallyPick::eQuiet:
            *out << "the quiet host's";
            return;
        case EOrluneTallyPick::eFrequent:
            *out << "the frequent host's";
            return;
        case EOrluneTallyPick::eNeither:
            *out << "neither";
            return;
    }
}
