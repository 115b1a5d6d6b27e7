#pragma once

#include <cstdint>
#include <string>

#include "OrluneStreamStartMessage.h"

// A showcase starts: the presenting student's address, port and MCS id.
class COrluneMessageShowcaseStart : public COrluneStreamStartMessage {
public:
    COrluneMessageShowcaseStart();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // MCS user id of the presenting student; on the wire after the fields
    // of the base.
    std::uint16_t m_nSourceMCSId = 0;

    // Kept in memory only: never saved or loaded.
    // The MCS channel the message arrived on.
    std::uint16_t m_nChannelId = 0;
    // Set by the teacher's connector once the presenter confirmed.
    std::uint32_t m_bPresenterConfirmed = 0;
};
