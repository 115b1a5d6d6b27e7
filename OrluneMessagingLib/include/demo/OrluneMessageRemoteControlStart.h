#pragma once

#include <string>

#include "OrluneStreamStartMessage.h"

// A remote control of the student starts.
class COrluneMessageRemoteControlStart : public COrluneStreamStartMessage {
public:
    COrluneMessageRemoteControlStart();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;
};
