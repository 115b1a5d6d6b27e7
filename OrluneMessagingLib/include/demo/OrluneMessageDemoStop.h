#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"

// The demo stops.
class COrluneMessageDemoStop : public COrluneMessageBase {
public:
    COrluneMessageDemoStop();

    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // Kept in memory only: never saved or loaded.
    // The MCS channel the message arrived on.
    std::uint16_t m_nChannelId = 0;
};
