#pragma once

#include <string>

#include "OrluneChannelUsersMessage.h"

// Admits users to a private channel.
class COrluneMessageChannelAdmit : public COrluneChannelUsersMessage {
public:
    COrluneMessageChannelAdmit();

    std::string GetMessageName() const override;
};
