#pragma once

#include <cstdint>
#include <initializer_list>

#include "OrluneNetworkCommonLimits.h"
#include "OrluneTypes.h"

class COrluneMessageBase;

// Keeps a discovery message within what a receiver reads of one datagram.
// Receivers read at most limits::kDiscoveryDatagramBytes; a longer datagram
// arrives cut and no longer parses, so the sender's classroom or
// announcement would simply vanish. The free-text names are what can grow
// without bound, so they give way: the longest is shortened first, never
// inside a surrogate pair.
class COrluneDiscoveryDatagram {
public:
    COrluneDiscoveryDatagram() = delete;

    // Shortens the given names (members of message) until the saved message
    // takes at most limits::kDiscoveryDatagramBytes. shortened tells whether
    // any name was cut. False when the message cannot be measured, or still
    // does not fit with every name emptied.
    static bool FitNames(const COrluneMessageBase& message, std::initializer_list<orlune::q_string*> names,
                         bool& shortened);
};
