#pragma once

#include <string>

#include "OrluneChannelUsersMessage.h"

// Expels users from a private channel.
class COrluneMessageChannelExpel : public COrluneChannelUsersMessage {
public:
    COrluneMessageChannelExpel();

    std::string GetMessageName() const override;
};
