#pragma once

#include <string>

#include "OrluneMessageBase.h"

// The tiles of one remote-control frame are complete.
class COrluneMessageRemoteControlFrameEnd : public COrluneMessageBase {
public:
    COrluneMessageRemoteControlFrameEnd();

    std::string GetMessageName() const override;
};
