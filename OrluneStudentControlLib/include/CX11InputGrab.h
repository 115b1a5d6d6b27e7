#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "capture/CWakeableThread.h"

namespace orlune {

// Takes the keyboard and the pointer away from every other X client.
//
// Start makes a thread with its own X connection that grabs the keyboard and
// the pointer on the root window (active grabs, so every event, real or
// synthetic, goes to this connection and is drained unread). The root is
// never unmapped, so no other client can end the grabs by taking a window
// away and grabbing in the gap. A grab that another client holds is retried
// until it is held or Stop comes. onHeld runs on the grab thread once, the
// first time both grabs hold. Should the grabs still end while held (the
// server breaks them), the thread sees it, from the ungrab's focus or
// crossing events on the root or from a probe of a second connection that
// finds the devices free, runs onLost on the grab thread and takes them
// again.
//
// Stop wakes the thread and joins it; on return both grabs are released,
// whether or not the grab ever took. Start and Stop are called from one
// thread (the owner's); one object serves one Start.
class CX11InputGrab {
public:
    explicit CX11InputGrab(std::string displayName);
    ~CX11InputGrab();
    CX11InputGrab(const CX11InputGrab&) = delete;
    CX11InputGrab& operator=(const CX11InputGrab&) = delete;

    bool Start(std::function<void()> onHeld, std::function<void()> onLost = {});
    void Stop();

    // Whether both grabs hold right now (read from any thread).
    bool IsHeld() const { return m_bHeld.load(); }

    // Lets go of both grabs at the thread's next check without saying so,
    // as a server that breaks grabs does. Unheard throws away the focus and
    // crossing events of that ungrab as well, so only the probe can tell.
    enum class Drop { Heard, Unheard };
    void DropGrabsForTesting(Drop drop = Drop::Heard) {
        m_nDropForTesting.store(drop == Drop::Unheard ? kDropUnheard : kDropHeard);
    }

    // Turns the probe of a second connection off (or on again), so that only
    // the ungrab's events tell of a loss.
    void ProbeForTesting(bool bOn) { m_bProbeForTesting.store(bOn); }

private:
    void Run(const std::function<void()>& onHeld, const std::function<void()>& onLost);

    std::string m_strDisplay;
    CWakeableThread m_worker;
    std::atomic<bool> m_bHeld{false};
    static constexpr int kDropHeard = 1;
    static constexpr int kDropUnheard = 2;
    std::atomic<int> m_nDropForTesting{0};
    std::atomic<bool> m_bProbeForTesting{true};
};

}  // namespace orlune
