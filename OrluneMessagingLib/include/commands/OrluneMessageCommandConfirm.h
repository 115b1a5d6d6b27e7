#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"

// A student confirms a command; the teacher identifies the command by the channel.
class COrluneMessageCommandConfirm : public COrluneMessageBase {
public:
    COrluneMessageCommandConfirm();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // Type number of the confirmed message (16 for a channel join).
    std::uint32_t m_nCommandId = 0;

    // Kept in memory only: never saved or loaded.
    // Copied from the enclosing channel-send message.
    std::int64_t m_nSendingNode = 0;
    std::uint16_t m_nSenderId = 0;
    std::uint16_t m_nChannelId = 0;
};
