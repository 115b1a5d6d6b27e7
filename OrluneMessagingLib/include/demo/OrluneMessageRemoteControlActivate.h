#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"

// Geometry of the remote-control picture that the following tiles build.
class COrluneMessageRemoteControlActivate : public COrluneMessageBase {
public:
    COrluneMessageRemoteControlActivate();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    std::uint16_t m_nSourceDesktopWidth = 0;

    std::uint16_t m_nSourceDesktopHeight = 0;

    std::int32_t m_nDesktopOriginX = 0;

    std::int32_t m_nDesktopOriginY = 0;

    std::uint16_t m_nPreferredBitsPerPixel = 0;

    std::int16_t m_wLeftSourceClippedRect = 0;

    std::int16_t m_wTopSourceClippedRect = 0;

    std::int16_t m_wRightSourceClippedRect = 0;

    std::int16_t m_wBottomSourceClippedRect = 0;
};
