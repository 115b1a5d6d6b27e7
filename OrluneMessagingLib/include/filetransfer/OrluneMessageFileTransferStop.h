#pragma once

#include <string>

#include "OrluneFileNameMessage.h"

// The end of a file transfer. Known to the factory; no component sends it.
class COrluneMessageFileTransferStop : public COrluneFileNameMessage {
public:
    COrluneMessageFileTransferStop();

    std::string GetMessageName() const override;
};
