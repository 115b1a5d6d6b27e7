#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "capture/CWakeableThread.h"

namespace orlune {

// Takes the keyboard and the pointer away from every other X client.
//
// Start makes a thread with its own X connection and an override-redirect,
// input-only window covering the screen, and grabs the keyboard and the
// pointer on it (active grabs, so every event, real or synthetic, goes to
// this window and is drained unread). A grab that another client holds is
// retried until it is held or Stop comes; a grab lost later (another client
// unmapped or destroyed the window) is taken again. onHeld runs on the grab
// thread once, the first time both grabs hold.
//
// Stop wakes the thread and joins it; on return both grabs are released and
// the window is gone, whether or not the grab ever took. Start and Stop are
// called from one thread (the owner's); one object serves one Start.
class CX11InputGrab {
public:
    explicit CX11InputGrab(std::string displayName);
    ~CX11InputGrab();
    CX11InputGrab(const CX11InputGrab&) = delete;
    CX11InputGrab& operator=(const CX11InputGrab&) = delete;

    bool Start(std::function<void()> onHeld);
    void Stop();

    // Whether both grabs hold right now (read from any thread).
    bool IsHeld() const { return m_bHeld.load(); }

private:
    void Run(std::function<void()> onHeld);

    std::string m_strDisplay;
    CWakeableThread m_worker;
    std::atomic<bool> m_bHeld{false};
};

}  // namespace orlune
