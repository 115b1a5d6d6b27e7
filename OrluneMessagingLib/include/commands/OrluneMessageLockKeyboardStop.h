#pragma once

#include <string>

#include "OrluneMessageBase.h"

// Ends the keyboard lock; known to the factory, used by no component.
class COrluneMessageLockKeyboardStop : public COrluneMessageBase {
public:
    COrluneMessageLockKeyboardStop();

    std::string GetMessageName() const override;
};
