#pragma once

#include "IOrluneFeature.h"
#include "OrluneControlCommand.h"

// Shut down, restart or log off the students' computers; one command per Run.
class IOrluneFeatureControl : public virtual IOrluneFeature {
public:
    ~IOrluneFeatureControl() override = default;

    // Refuses (false, logged) a value that names no command and keeps the
    // stored one.
    virtual bool SetControlType(orlune::ControlCommand eCommand) = 0;
    virtual orlune::ControlCommand GetControlType() = 0;
};
