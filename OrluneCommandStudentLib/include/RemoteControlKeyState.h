#pragma once

#include <cstdint>

// What the teacher's key codes (scan code set 1) have left behind: the
// Ctrl, Shift and Alt states and a prefix still waiting for its code.
//
// One per controller, used only on its classroom queue thread; Reset starts
// a new remote-control session, so a modifier whose release never arrived
// does not stay held into the next one.
class CRemoteControlKeyState {
public:
    // Decodes one received code. True when it is a key for the application,
    // then code holds the 7-bit make code and pressed the key's direction.
    // Prefixes, modifiers, the fake shifts of an 0xE0 sequence and the codes
    // of an 0xE1 sequence give false.
    bool Decode(std::uint32_t received, std::uint32_t& code, bool& pressed);
    void Reset();

    bool IsCtrl() const { return m_bCtrl; }
    bool IsShift() const { return m_bShift; }
    bool IsAlt() const { return m_bAlt; }

private:
    bool m_bCtrl = false;
    bool m_bShift = false;
    bool m_bAlt = false;
    // An 0xE0 arrived: the next code is an extended key.
    bool m_bExtended = false;
    // Codes still to swallow of an 0xE1 sequence (Pause: E1 1D 45).
    int m_nSequenceLeft = 0;
};
