#pragma once

#include "IOrluneFeature.h"

// The students send a live picture of their screens.
class IOrluneFeatureLiveView : public virtual IOrluneFeature {
public:
    ~IOrluneFeatureLiveView() override = default;
};
