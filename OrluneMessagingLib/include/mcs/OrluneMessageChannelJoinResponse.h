#pragma once

#include <string>

#include "OrluneChannelJoinMessage.h"

// The answer to a channel join request.
class COrluneMessageChannelJoinResponse : public COrluneChannelJoinMessage {
public:
    COrluneMessageChannelJoinResponse();

    std::string GetMessageName() const override;
};
