#pragma once

#include <string>

#include "OrluneMessageBase.h"

// Locks the student's keyboard; known to the factory, used by no component.
class COrluneMessageLockKeyboard : public COrluneMessageBase {
public:
    COrluneMessageLockKeyboard();

    std::string GetMessageName() const override;
};
