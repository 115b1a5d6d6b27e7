#pragma once

#include "IOrluneFeature.h"

// Web browsers blocked on the students' computers.
class IOrluneFeatureBlockWeb : public virtual IOrluneFeature {
public:
    ~IOrluneFeatureBlockWeb() override = default;
};
