#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"

// Geometry of the demo picture that the following tiles build.
class COrluneMessageDemoActivate : public COrluneMessageBase {
public:
    COrluneMessageDemoActivate();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    std::uint32_t m_nDesktopWidth = 0;

    std::uint32_t m_nDesktopHeight = 0;

    // Position of the captured display on the desktop.
    std::uint32_t m_nDesktopOriginX = 0;

    std::uint32_t m_nDesktopOriginY = 0;

    std::uint16_t m_nBitsPerPixel = 0;

    std::int16_t m_nClippedRectLeft = 0;

    std::int16_t m_nClippedRectTop = 0;

    std::int16_t m_nClippedRectRight = 0;

    std::int16_t m_nClippedRectBottom = 0;
};
