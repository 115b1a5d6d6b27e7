#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "CX11InputInjector.h"

namespace orlune {

// Turns the teacher's keys (set-1 scan codes without the extended prefix,
// with Ctrl, Shift and Alt states) into X key events. The table maps each
// scan code to a Linux input key code (X key code = Linux code + 8); where
// a keypad key and an arrow, page or delete key share a scan code, the
// arrow, page or delete key wins. Codes outside the table post nothing.
class QSMUtilsKeyboard {
public:
    explicit QSMUtilsKeyboard(std::shared_ptr<CX11InputInjector> pInjector);

    // The Linux key code for a scan code, or nothing.
    static std::optional<std::uint16_t> LinuxKeyForScanCode(unsigned scanCode);

    bool keyPress(unsigned scanCode, CX11InputInjector::Modifiers modifiers = {});
    bool keyRelease(unsigned scanCode, CX11InputInjector::Modifiers modifiers = {});
    // False when nothing was posted.
    bool postKeyboardEvent(unsigned scanCode, bool bPressed, CX11InputInjector::Modifiers modifiers);

private:
    std::shared_ptr<CX11InputInjector> m_pInjector;
};

}  // namespace orlune
