#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"

// The showcase stops.
class COrluneMessageShowcaseStop : public COrluneMessageBase {
public:
    COrluneMessageShowcaseStop();

    std::string GetMessageName() const override;

    // Kept in memory only: never saved or loaded.
    // The MCS channel the message arrived on.
    std::uint16_t m_nChannelId = 0;
};
