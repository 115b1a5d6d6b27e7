#pragma once

#include <string>

#include "OrluneMessageBase.h"

// Stops the live view.
class COrluneMessageLiveViewStop : public COrluneMessageBase {
public:
    COrluneMessageLiveViewStop();

    std::string GetMessageName() const override;
};
