#include "CX11InputInjector.h"

#include <array>
#include <utility>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "X11Connection.h"

namespace orlune {

CX11InputInjector::CX11InputInjector(std::string displayName) : m_strDisplay(std::move(displayName)) {}

CX11InputInjector::~CX11InputInjector() = default;

bool CX11InputInjector::Open() {
    if (m_pConnection) {
        return true;
    }
    if (m_bOpenFailed) {
        return false;
    }
    auto pConnection = std::make_unique<Platform::X11Connection>(m_strDisplay);
    int nEvent = 0;
    int nError = 0;
    int nMajor = 0;
    int nMinor = 0;
    if (!pConnection->IsOpen() || !XTestQueryExtension(pConnection->Get(), &nEvent, &nError, &nMajor, &nMinor)) {
        // Logged once; every later call stays quiet and posts nothing.
        m_bOpenFailed = true;
        LogError("CX11InputInjector::Open - no X display with the XTEST extension; remote input is dropped.");
        return false;
    }
    m_pConnection = std::move(pConnection);
    return true;
}

bool CX11InputInjector::Key(unsigned xKeyCode, bool bDown, Modifiers modifiers) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!Open()) {
            return false;
        }
        ::Display* pDisplay = m_pConnection->Get();
        ::Window rootReturn = 0;
        ::Window childReturn = 0;
        int nRootX = 0;
        int nRootY = 0;
        int nWinX = 0;
        int nWinY = 0;
        unsigned mask = 0;
        XQueryPointer(pDisplay, m_pConnection->Root(), &rootReturn, &childReturn, &nRootX, &nRootY, &nWinX, &nWinY,
                      &mask);
        const std::array<std::pair<bool, KeySym>, 3> wanted = {
            {{modifiers.bCtrl && (mask & ControlMask) == 0, XK_Control_L},
             {modifiers.bShift && (mask & ShiftMask) == 0, XK_Shift_L},
             {modifiers.bAlt && (mask & Mod1Mask) == 0, XK_Alt_L}}};
        std::array<KeyCode, 3> pressed{};
        std::size_t nPressed = 0;
        for (const auto& [bPress, keySym] : wanted) {
            const KeyCode code = bPress ? XKeysymToKeycode(pDisplay, keySym) : 0;
            if (code != 0) {
                XTestFakeKeyEvent(pDisplay, code, True, CurrentTime);
                pressed[nPressed++] = code;
            }
        }
        XTestFakeKeyEvent(pDisplay, xKeyCode, bDown ? True : False, CurrentTime);
        while (nPressed > 0) {
            XTestFakeKeyEvent(pDisplay, pressed[--nPressed], False, CurrentTime);
        }
        return m_pConnection->SyncAndCheck();
    });
}

bool CX11InputInjector::Button(unsigned button, bool bDown) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!Open()) {
            return false;
        }
        XTestFakeButtonEvent(m_pConnection->Get(), button, bDown ? True : False, CurrentTime);
        return m_pConnection->SyncAndCheck();
    });
}

bool CX11InputInjector::MoveTo(int x, int y) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!Open()) {
            return false;
        }
        // -1: the screen the pointer is on; the point is global.
        XTestFakeMotionEvent(m_pConnection->Get(), -1, x, y, CurrentTime);
        return m_pConnection->SyncAndCheck();
    });
}

unsigned CX11InputInjector::PressedButtons() {
    return ORLUNE_GUARDED(0U, [&] {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!Open()) {
            return 0U;
        }
        ::Window rootReturn = 0;
        ::Window childReturn = 0;
        int nRootX = 0;
        int nRootY = 0;
        int nWinX = 0;
        int nWinY = 0;
        unsigned mask = 0;
        XQueryPointer(m_pConnection->Get(), m_pConnection->Root(), &rootReturn, &childReturn, &nRootX, &nRootY, &nWinX,
                      &nWinY, &mask);
        unsigned bits = 0;
        bits |= (mask & Button1Mask) != 0 ? kLeftBit : 0U;
        bits |= (mask & Button3Mask) != 0 ? kRightBit : 0U;
        bits |= (mask & Button2Mask) != 0 ? kMiddleBit : 0U;
        return bits;
    });
}

}  // namespace orlune
