#pragma once

#include "IOrluneFeature.h"

// Wakes the students' computers; one command per Run.
class IOrluneFeatureWakeOnLAN : public virtual IOrluneFeature {
public:
    ~IOrluneFeatureWakeOnLAN() override = default;
};
