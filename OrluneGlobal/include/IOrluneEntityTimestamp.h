#pragma once

#include "OrluneTypes.h"

// When an announced classroom was last heard of.
class IOrluneEntityTimestamp {
public:
    virtual ~IOrluneEntityTimestamp() = default;

    // Restarts the stamp at the current time.
    virtual void RefreshDuration() = 0;
    // Whole milliseconds since the stamp, truncated.
    virtual orlune::q_int64 GetDuration() const = 0;
};
