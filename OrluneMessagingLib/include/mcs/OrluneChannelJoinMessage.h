#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"

// The body that a channel join request and its response share: the same
// fields in the same order; only the type number and the name differ.
class COrluneChannelJoinMessage : public COrluneMessageBase {
public:
    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;

    std::uint32_t m_nDomain = 0;

    std::int64_t m_nNodeId = 0;

    std::uint16_t m_nUserId = 0;

    std::uint16_t m_nChannelId = 0;

    std::int32_t m_nResult = 0;

    std::uint16_t m_nOwnerId = 0;

protected:
    explicit COrluneChannelJoinMessage(orlune::MessageType type);
};
