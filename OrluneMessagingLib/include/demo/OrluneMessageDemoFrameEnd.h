#pragma once

#include <string>

#include "OrluneMessageBase.h"

// The tiles of one demo frame are complete.
class COrluneMessageDemoFrameEnd : public COrluneMessageBase {
public:
    COrluneMessageDemoFrameEnd();

    std::string GetMessageName() const override;
};
