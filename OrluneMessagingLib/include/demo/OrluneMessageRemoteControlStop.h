#pragma once

#include <string>

#include "OrluneMessageBase.h"

// The remote control stops.
class COrluneMessageRemoteControlStop : public COrluneMessageBase {
public:
    COrluneMessageRemoteControlStop();

    std::string GetMessageName() const override;
};
