#pragma once

#include <string>

#include "OrluneUserIdMessage.h"

// A node asks for a user id.
class COrluneMessageUserIdRequest : public COrluneUserIdMessage {
public:
    COrluneMessageUserIdRequest();

    std::string GetMessageName() const override;
};
