#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"

// The sending engine's MCS id on a side connection.
class COrluneMessageHandShake : public COrluneMessageBase {
public:
    COrluneMessageHandShake();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    std::uint16_t m_nMCSId = 0;
};
