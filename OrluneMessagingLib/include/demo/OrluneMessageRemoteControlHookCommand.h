#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"

// One keyboard or mouse event for the student under remote control.
class COrluneMessageRemoteControlHookCommand : public COrluneMessageBase {
public:
    // The student acts on these two and ignores any other value.
    enum eHookCommandType : std::uint32_t {
        eKeyboardCommand = 1,
        eMouseCommand = 2,
    };

    COrluneMessageRemoteControlHookCommand();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // x in the low 16 bits of the position word, y in the high 16 bits,
    // each a signed 16-bit value.
    void SetMouseXYPos(std::int16_t x, std::int16_t y);
    std::int16_t GetMouseXPos() const;
    std::int16_t GetMouseYPos() const;

    eHookCommandType m_eCommandType{};
    std::uint32_t m_nMousePos = 0;
    // Button state: bit 5 left, bit 3 right, bit 4 middle, bit 16 double click.
    std::uint32_t m_nMouseFlags = 0;
    // PC scan code (set 1): low 7 bits the key, bit 7 released; 0xE0 and
    // 0xE1 announce an extended key.
    std::uint32_t m_nKeyScanCode = 0;
    std::uint32_t m_nVirtualKey = 0;
};
