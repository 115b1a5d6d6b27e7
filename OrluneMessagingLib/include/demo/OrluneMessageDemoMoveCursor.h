#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"

// Position of the mouse pointer on the demo picture, in pixels.
class COrluneMessageDemoMoveCursor : public COrluneMessageBase {
public:
    COrluneMessageDemoMoveCursor();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    std::int16_t m_nXPosition = 0;

    std::int16_t m_nYPosition = 0;
};
