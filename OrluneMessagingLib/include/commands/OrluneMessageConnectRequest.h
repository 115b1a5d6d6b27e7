#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"

// The first message a demo receiver sends on its side connection.
class COrluneMessageConnectRequest : public COrluneMessageBase {
public:
    COrluneMessageConnectRequest();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // MCS user id of the connecting receiver, widened.
    std::uint32_t m_nSourceId = 0;

    // The demo the receiver asks to join.
    std::uint32_t m_nTargetId = 0;
};
