#pragma once

#include <string>

#include "OrluneMessageBase.h"

// The command of the Wake-on-LAN feature; it carries nothing.
class COrluneEventWakeOnLAN : public COrluneMessageBase {
public:
    COrluneEventWakeOnLAN();

    // Local events never travel: both always fail.
    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    std::string GetMessageName() const override;
};
