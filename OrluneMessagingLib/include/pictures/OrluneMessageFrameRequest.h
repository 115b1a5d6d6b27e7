#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"

// Asks a student for a thumbnail of a given size and JPEG quality.
class COrluneMessageFrameRequest : public COrluneMessageBase {
public:
    COrluneMessageFrameRequest();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // Width in pixels.
    std::uint32_t m_nCx = 0;

    // Height in pixels.
    std::uint32_t m_nCy = 0;

    // JPEG quality, 0 to 100.
    std::uint16_t m_nQuality = 0;
};
