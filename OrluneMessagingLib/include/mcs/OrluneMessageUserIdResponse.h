#pragma once

#include <string>

#include "OrluneUserIdMessage.h"

// The user id assigned to a node.
class COrluneMessageUserIdResponse : public COrluneUserIdMessage {
public:
    COrluneMessageUserIdResponse();

    std::string GetMessageName() const override;
};
