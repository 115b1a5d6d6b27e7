#pragma once

#include <string>

#include "IOrluneFeature.h"

// One student's screen shown to the teacher and the other students.
class IOrluneFeatureShowcase : public virtual IOrluneFeature {
public:
    ~IOrluneFeatureShowcase() override = default;

    // The student whose screen is shown; empty when no showcase runs.
    virtual std::string GetPresenterId() = 0;
};
