#pragma once

#include <string>

#include "OrluneMessageBase.h"

// Ends the attention screen.
class COrluneMessageBlankScreenStop : public COrluneMessageBase {
public:
    COrluneMessageBlankScreenStop();

    std::string GetMessageName() const override;
};
