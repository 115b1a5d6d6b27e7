#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OrluneMessageBase.h"

// The body that admitting users to a private channel and expelling them
// from it share: the same fields in the same order; only the type number and
// the name differ.
class COrluneChannelUsersMessage : public COrluneMessageBase {
public:
    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;

    std::uint32_t m_Domain = 0;
    // User id of the channel's owner.
    std::uint16_t m_owner_id = 0;
    std::uint16_t m_Channel_id = 0;
    std::int32_t m_reason = 0;
    std::vector<std::uint16_t> m_vecUserIds;

protected:
    explicit COrluneChannelUsersMessage(orlune::MessageType type);
};
