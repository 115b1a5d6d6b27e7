#pragma once

#include <cstdint>
#include <string>

#include "OrluneMemoryBuffer.h"
#include "OrluneMessageBase.h"

// Carries one complete serialised message, header included, to a channel.
class COrluneMessageChannelSend : public COrluneMessageBase {
public:
    COrluneMessageChannelSend();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    std::int64_t m_nSendingNode = 0;
    std::uint32_t m_nDomain = 0;
    std::uint16_t m_nSenderId = 0;
    std::uint16_t m_nChannelId = 0;
    std::uint8_t m_nPriority = 0;
    // Segmentation flags: 0x80 begin, 0x40 end.
    std::uint8_t m_nSegmentation = 0;
    // The payload; its length is the size written before it on the wire.
    COrluneMemoryBuffer m_Data;
};
