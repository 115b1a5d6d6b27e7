#pragma once

#include "IOrluneFeature.h"

// One student's screen shown to the teacher and the other students.
class IOrluneFeatureShowcase : public virtual IOrluneFeature {
public:
    ~IOrluneFeatureShowcase() override = default;
};
