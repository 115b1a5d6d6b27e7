#pragma once

#include <string>

#include "OrluneTileMessage.h"

// One changed tile of the student's screen during a remote control.
class COrluneMessageRemoteControlUpdateTiles : public COrluneTileMessage {
public:
    COrluneMessageRemoteControlUpdateTiles();

    std::string GetMessageName() const override;
};
