#pragma once

#include <cstdint>
#include <memory>

#include "IRemoteControlKbdData.h"

class CRemoteControlKeyState;

// One remote-control key event. ProcessScanCode, called once by the
// controller on its classroom queue thread, decodes the received code
// against the controller's key state; the record then keeps the modifier
// states of that moment, so the application may read it on any thread.
class CRemoteControlKbdData : public IRemoteControlKbdData {
public:
    CRemoteControlKbdData(std::uint32_t nScanCode, std::shared_ptr<CRemoteControlKeyState> spKeyState);
    ~CRemoteControlKbdData() override = default;

    std::uint32_t GetScanCode() const override { return m_nScanCode; }
    bool GetState() const override { return m_bState; }
    void GetSpecialKeys(bool& bControl, bool& bAlt, bool& bShift) const override;
    bool ProcessScanCode() override;

private:
    void TakeModifiers();

    std::uint32_t m_nScanCode;
    bool m_bState = false;
    bool m_bCtrl = false;
    bool m_bAlt = false;
    bool m_bShift = false;
    std::shared_ptr<CRemoteControlKeyState> m_spKeyState;
};
