#pragma once

#include <cstdint>
#include <string>

#include "OrluneDemoData.h"
#include "OrluneMessageBase.h"

// A showcase starts: the presenting student's address, port and MCS id.
class COrluneMessageShowcaseStart : public COrluneMessageBase {
public:
    COrluneMessageShowcaseStart();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // Address to connect to, network byte order.
    std::uint32_t m_nIpAddress = 0;

    std::uint16_t m_nPort = 0;

    // Four bytes on the wire.
    IDemoData::eDisplayOption m_eDisplayOption = IDemoData::eFullScreen;

    std::uint32_t m_nDemoId = 0;

    // MCS user id of the presenting student.
    std::uint16_t m_nSourceMCSId = 0;

    // Kept in memory only: never saved or loaded.
    // The MCS channel the message arrived on.
    std::uint16_t m_nChannelId = 0;
    // Set by the teacher's connector once the presenter confirmed.
    std::uint32_t m_bPresenterConfirmed = 0;
};
