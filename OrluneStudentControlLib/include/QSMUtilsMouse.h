#pragma once

#include <memory>

#include "CX11InputInjector.h"

namespace orlune {

// Posts the teacher's mouse messages. Buttons: 0 left, 1 right (any other
// value does nothing). Presses and releases happen where the pointer is;
// only a message that changes no button moves it. The middle button is
// injected as the left one and is compared with the left button's state,
// so a held middle button gives one press and, when let go, one release.
// Not thread-safe on its own: the owner serialises the calls.
class QSMUtilsMouse {
public:
    explicit QSMUtilsMouse(std::shared_ptr<CX11InputInjector> pInjector);

    void mousePress(int button);
    void mouseRelease(int button);
    // Down, up, down, up: X counts the second click as a double click itself.
    void mouseDoubleClick(int button);
    // Whether a button event was posted.
    bool mouseActionButton(bool bLeft, bool bRight, bool bMiddle, bool bDoubleClick);
    void mouseActionAt(int x, int y, bool bLeft, bool bRight, bool bMiddle, bool bDoubleClick);
    // delta x 0.8, truncated, limited to -10 .. 10 wheel clicks; positive up.
    void mouseWheel(int delta);

    // The wheel clicks a delta gives (negative: down).
    static int WheelClicks(int delta);

private:
    std::shared_ptr<CX11InputInjector> m_pInjector;
};

}  // namespace orlune
