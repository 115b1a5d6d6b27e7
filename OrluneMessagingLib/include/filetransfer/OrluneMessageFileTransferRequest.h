#pragma once

#include <string>

#include "OrluneFileNameMessage.h"

// A request for a file. Known to the factory; no component sends it.
class COrluneMessageFileTransferRequest : public COrluneFileNameMessage {
public:
    COrluneMessageFileTransferRequest();

    std::string GetMessageName() const override;
};
