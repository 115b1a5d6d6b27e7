#pragma once

#include <cstdint>

#include "IOrluneFeature.h"
#include "OrluneDemoData.h"

// The teacher's screen shown on the students' screens.
class IOrluneFeatureDemo : public virtual IOrluneFeature {
public:
    ~IOrluneFeatureDemo() override = default;

    // The first call prepares a demo start, every later one a change of the
    // display option for the running demo (sent by the next Run).
    virtual bool Initialize(IDemoData::eDisplayOption eOption, std::uint8_t nDisplayIndex) = 0;
    virtual bool GetDisplayOption(IDemoData::eDisplayOption& eOption) = 0;
    virtual std::uint8_t GetDisplayIndex() const = 0;
};
