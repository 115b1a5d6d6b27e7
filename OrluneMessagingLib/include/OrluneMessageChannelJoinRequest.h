#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"

// A user asks to join a channel.
class COrluneMessageChannelJoinRequest : public COrluneMessageBase {
public:
    COrluneMessageChannelJoinRequest();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    std::uint32_t m_nDomain = 0;

    std::int64_t m_nNodeId = 0;

    std::uint16_t m_nUserId = 0;

    std::uint16_t m_nChannelId = 0;

    std::int32_t m_nResult = 0;

    std::uint16_t m_nOwnerId = 0;
};
