#pragma once

#include <string>

#include "OrluneTileMessage.h"

// One changed tile of the demo picture.
class COrluneMessageDemoTile : public COrluneTileMessage {
public:
    COrluneMessageDemoTile();

    std::string GetMessageName() const override;
};
