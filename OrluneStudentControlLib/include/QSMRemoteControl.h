#pragma once

#include <memory>
#include <mutex>

#include "queue/QSMFeature.h"
#include "QSMUtilsKeyboard.h"
#include "QSMUtilsMouse.h"

namespace orlune {

// The entry point of remote control: posts the teacher's keys and mouse
// messages into this X session ($DISPLAY). Keys come on the main thread,
// mouse messages on the student core's thread; the object's lock keeps the
// events of one call together. The wheel is moved to the main queue. While
// the input lock holds the keyboard and the pointer, what is posted here is
// taken by the lock like any other input.
class QSMRemoteControl : public QSMFeature {
public:
    static std::shared_ptr<QSMRemoteControl> sharedInstance();

    QSMRemoteControl();

    // ctrl -> Control, shift -> Shift, alt -> Alt, held around the key.
    void keyHandleWinScanCode(unsigned scanCode, bool bPressed, bool bCtrl, bool bShift, bool bAlt);
    void keyPress(unsigned scanCode);
    void keyRelease(unsigned scanCode);
    void mouseActionAt(int x, int y, bool bLeft, bool bRight, bool bMiddle, bool bDoubleClick);
    void mouseWheel(int delta);

private:
    std::mutex m_lock;
    std::shared_ptr<CX11InputInjector> m_pInjector;
    QSMUtilsKeyboard m_keyboardUtils;
    QSMUtilsMouse m_mouseUtils;
};

}  // namespace orlune
