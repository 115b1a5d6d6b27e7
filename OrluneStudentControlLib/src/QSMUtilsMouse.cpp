#include "QSMUtilsMouse.h"

#include <algorithm>
#include <utility>

#include "OrluneStudentControlLimits.h"

namespace orlune {

namespace {

constexpr unsigned kXLeft = 1;
constexpr unsigned kXRight = 3;
constexpr unsigned kXWheelUp = 4;
constexpr unsigned kXWheelDown = 5;

// 0 when the button is neither left nor right.
unsigned XButton(int button) {
    return button == 0 ? kXLeft : (button == 1 ? kXRight : 0U);
}

}  // namespace

QSMUtilsMouse::QSMUtilsMouse(std::shared_ptr<CX11InputInjector> pInjector) : m_pInjector(std::move(pInjector)) {}

void QSMUtilsMouse::mousePress(int button) {
    if (const unsigned xButton = XButton(button); xButton != 0) {
        m_pInjector->Button(xButton, true);
    }
}

void QSMUtilsMouse::mouseRelease(int button) {
    if (const unsigned xButton = XButton(button); xButton != 0) {
        m_pInjector->Button(xButton, false);
    }
}

void QSMUtilsMouse::mouseDoubleClick(int button) {
    if (const unsigned xButton = XButton(button); xButton != 0) {
        for (int i = 0; i < 2; ++i) {
            m_pInjector->Button(xButton, true);
            m_pInjector->Button(xButton, false);
        }
    }
}

bool QSMUtilsMouse::mouseActionButton(bool bLeft, bool bRight, bool bMiddle, bool bDoubleClick) {
    const unsigned pressed = m_pInjector->PressedButtons();
    // The middle button is posted as the left one, so its request is part
    // of the left request; compared on its own with a middle bit that never
    // sets, a held middle button would release and press left on every
    // message.
    const bool bWantLeft = bLeft || bMiddle;
    const bool bLeftDown = (pressed & CX11InputInjector::kLeftBit) != 0;
    const bool bRightDown = (pressed & CX11InputInjector::kRightBit) != 0;
    if (bWantLeft != bLeftDown && bDoubleClick) {
        mouseDoubleClick(0);
        return true;
    }
    bool bPosted = false;
    if (bWantLeft != bLeftDown) {
        bWantLeft ? mousePress(0) : mouseRelease(0);
        bPosted = true;
    }
    if (bRight != bRightDown) {
        bRight ? mousePress(1) : mouseRelease(1);
        bPosted = true;
    }
    return bPosted;
}

void QSMUtilsMouse::mouseActionAt(int x, int y, bool bLeft, bool bRight, bool bMiddle, bool bDoubleClick) {
    if (!mouseActionButton(bLeft, bRight, bMiddle, bDoubleClick)) {
        // With a button held the server turns this motion into a drag.
        m_pInjector->MoveTo(x, y);
    }
}

int QSMUtilsMouse::WheelClicks(int delta) {
    const int clicks = static_cast<int>(static_cast<double>(delta) * 0.8);
    return std::clamp(clicks, -orlune::limits::kWheelClicks, orlune::limits::kWheelClicks);
}

void QSMUtilsMouse::mouseWheel(int delta) {
    const int clicks = WheelClicks(delta);
    const unsigned xButton = clicks > 0 ? kXWheelUp : kXWheelDown;
    for (int i = 0; i < std::abs(clicks); ++i) {
        m_pInjector->Button(xButton, true);
        m_pInjector->Button(xButton, false);
    }
}

}  // namespace orlune
