#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "capture/CWakeableThread.h"

namespace orlune {

// Tells the main thread when the stacking of the top-level windows may have
// changed: a thread with its own X connection watches every screen's root
// for windows mapped, unmapped, moved or restacked, and posts onChange to the main
// queue at most once per period (orlune::limits::kStackingWatchPeriod; a
// change inside the period is reported at its end). Stop joins the thread; a
// call already queued still comes (the owner checks that it still cares).
// Start and Stop on one thread.
class CX11StackingWatch {
public:
    CX11StackingWatch() = default;
    ~CX11StackingWatch();
    CX11StackingWatch(const CX11StackingWatch&) = delete;
    CX11StackingWatch& operator=(const CX11StackingWatch&) = delete;

    // False without an X display.
    bool Start(std::function<void()> onChange);
    void Stop();

private:
    CWakeableThread m_worker;
};

}  // namespace orlune
