#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "OrluneMessageBase.h"

// A channel-send message the domain accepted: its header fields and the
// inner message rebuilt from its payload.
class COrluneEventMCSSendData : public COrluneMessageBase {
public:
    COrluneEventMCSSendData();

    // Local events never travel: both always fail.
    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // Shares the message; the previous one is released.
    void SetDataMessage(const std::shared_ptr<COrluneMessageBase>& message);

    std::int64_t m_nSendingNode = 0;
    std::uint32_t m_nDomain = 0;
    std::uint16_t m_nSenderId = 0;
    std::uint16_t m_nChannelId = 0;
    std::uint8_t m_nPriority = 0;
    std::uint8_t m_nSegmentation = 0;
    std::shared_ptr<COrluneMessageBase> m_spDataMessage;
};
