#include "RemoteControlKbdDataImpl.h"

#include <utility>

#include "RemoteControlKeyState.h"

CRemoteControlKbdData::CRemoteControlKbdData(std::uint32_t nScanCode,
                                             std::shared_ptr<CRemoteControlKeyState> spKeyState)
    : m_nScanCode(nScanCode), m_spKeyState(std::move(spKeyState)) {
    TakeModifiers();
}

void CRemoteControlKbdData::GetSpecialKeys(bool& bControl, bool& bAlt, bool& bShift) const {
    bControl = m_bCtrl;
    bAlt = m_bAlt;
    bShift = m_bShift;
}

bool CRemoteControlKbdData::ProcessScanCode() {
    if (!m_spKeyState) {
        return false;
    }
    std::uint32_t code = 0;
    bool pressed = false;
    const bool key = m_spKeyState->Decode(m_nScanCode, code, pressed);
    if (key) {
        m_nScanCode = code;
        m_bState = pressed;
    }
    TakeModifiers();
    return key;
}

void CRemoteControlKbdData::TakeModifiers() {
    if (m_spKeyState) {
        m_bCtrl = m_spKeyState->IsCtrl();
        m_bAlt = m_spKeyState->IsAlt();
        m_bShift = m_spKeyState->IsShift();
    }
}
