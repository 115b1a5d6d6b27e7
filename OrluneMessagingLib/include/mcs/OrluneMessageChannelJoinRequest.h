#pragma once

#include <string>

#include "OrluneChannelJoinMessage.h"

// A user asks to join a channel.
class COrluneMessageChannelJoinRequest : public COrluneChannelJoinMessage {
public:
    COrluneMessageChannelJoinRequest();

    std::string GetMessageName() const override;
};
