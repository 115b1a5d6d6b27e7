#pragma once

#include <cstdint>
#include <string>

#include "OrluneControlCommand.h"
#include "OrluneMessageBase.h"

// Shut down, restart or log off the student computer.
class COrluneMessageControl : public COrluneMessageBase {
public:
    COrluneMessageControl();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    orlune::ControlCommand m_eControlCommand = orlune::eControlShutDown;
};
