#pragma once

#include <cstdint>
#include <string>

#include "OrluneDemoData.h"
#include "OrluneMessageBase.h"

// A remote control of the student starts.
class COrluneMessageRemoteControlStart : public COrluneMessageBase {
public:
    COrluneMessageRemoteControlStart();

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
};
