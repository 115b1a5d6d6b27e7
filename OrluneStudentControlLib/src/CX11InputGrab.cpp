#include "CX11InputGrab.h"

#include <X11/Xlib.h>

#include "OrluneGuard.h"
#include "OrluneStudentControlLimits.h"
#include "logging/OrluneSystemLog.h"
#include "X11Connection.h"

namespace orlune {

namespace {

// How often a grab that another client holds is tried again, and how often
// a held grab is checked. X tells the holder nothing when another client
// takes what the server released, so a probe is the only sure way to know.
constexpr auto kRetryMs = static_cast<int>(orlune::limits::kInputGrabRetry.count());
constexpr auto kCheckMs = static_cast<int>(orlune::limits::kInputGrabCheck.count());

constexpr unsigned kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

// Both grabs or neither. Xlib answers GrabSuccess when the request itself
// failed, so errors count as refusal.
bool TakeGrabs(Platform::X11Connection& connection) {
    ::Display* pDisplay = connection.Get();
    const ::Window root = connection.Root();
    connection.ClearErrors();
    if (XGrabKeyboard(pDisplay, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess) {
        return false;
    }
    if (XGrabPointer(pDisplay, root, False, kPointerEvents, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) !=
        GrabSuccess) {
        XUngrabKeyboard(pDisplay, CurrentTime);
        return false;
    }
    if (!connection.SyncAndCheck()) {
        XUngrabPointer(pDisplay, CurrentTime);
        XUngrabKeyboard(pDisplay, CurrentTime);
        return false;
    }
    return true;
}

void ReleaseGrabs(::Display* pDisplay) {
    XUngrabPointer(pDisplay, CurrentTime);
    XUngrabKeyboard(pDisplay, CurrentTime);
    XSync(pDisplay, False);
}

// Whether the keyboard or the pointer is free for anyone to take: the probe
// gets a grab only where nobody holds one (and lets go of it at once).
bool AnyDeviceFree(Platform::X11Connection& probe) {
    ::Display* pDisplay = probe.Get();
    const ::Window root = probe.Root();
    bool bFree = false;
    if (XGrabKeyboard(pDisplay, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess) {
        bFree = true;
    }
    if (XGrabPointer(pDisplay, root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess) {
        bFree = true;
    }
    if (bFree) {
        ReleaseGrabs(pDisplay);
    }
    probe.ClearErrors();
    return bFree;
}

// Focus and crossing events that the end of the grabs sends to their window.
bool IsUngrab(const XEvent& event) {
    switch (event.type) {
        case FocusIn:
        case FocusOut:
            return event.xfocus.mode == NotifyUngrab;
        case EnterNotify:
        case LeaveNotify:
            return event.xcrossing.mode == NotifyUngrab;
        default:
            return false;
    }
}

}  // namespace

CX11InputGrab::CX11InputGrab(std::string displayName) : m_strDisplay(std::move(displayName)) {}

CX11InputGrab::~CX11InputGrab() {
    Stop();
}

bool CX11InputGrab::Start(std::function<void()> onHeld, std::function<void()> onLost) {
    return ORLUNE_GUARDED(false, [&] {
        if (m_worker.IsRunning()) {
            return false;
        }
        if (!m_worker.Start([this, onHeld = std::move(onHeld), onLost = std::move(onLost)] { Run(onHeld, onLost); })) {
            WriteSystemLog("The input lock could not make its wake-up descriptor");
            return false;
        }
        return true;
    });
}

void CX11InputGrab::Stop() {
    m_worker.Stop();
}

void CX11InputGrab::Run(const std::function<void()>& onHeld, const std::function<void()>& onLost) {
    ORLUNE_GUARDED_VOID([&] {
        Platform::X11Connection connection(m_strDisplay);
        Platform::X11Connection probe(m_strDisplay);
        if (!connection.IsOpen() || !probe.IsOpen()) {
            WriteSystemLog("The input lock could not open the X display");
            return;
        }
        ::Display* pDisplay = connection.Get();
        XSelectInput(pDisplay, connection.Root(), FocusChangeMask | EnterWindowMask | LeaveWindowMask);
        connection.SyncAndCheck();
        bool bEverHeld = false;
        bool bReportedBusy = false;
        bool bHeld = false;
        // Events older than the grabs held now say nothing about them.
        unsigned long nHeldSince = 0;
        bool bLostNow = false;
        const auto lose = [&](const char* pWhy) {
            bHeld = false;
            bLostNow = true;
            m_bHeld.store(false);
            WriteSystemLog(pWhy);
            if (onLost) {
                onLost();
            }
        };
        while (!m_worker.IsStopping()) {
            if (!bHeld) {
                bLostNow = false;
                bHeld = TakeGrabs(connection);
                m_bHeld.store(bHeld);
                nHeldSince = LastKnownRequestProcessed(pDisplay);
                if (bHeld && !bEverHeld) {
                    bEverHeld = true;
                    if (onHeld) {
                        onHeld();
                    }
                } else if (bHeld) {
                    WriteSystemLog("The input lock took the keyboard and the pointer again");
                } else if (!bReportedBusy) {
                    bReportedBusy = true;
                    WriteSystemLog("The keyboard or the pointer is grabbed by another client; the input lock retries");
                }
            } else if (const int nDrop = m_nDropForTesting.exchange(0); nDrop != 0) {
                ReleaseGrabs(pDisplay);
                if (nDrop == kDropUnheard) {
                    // The sync's reply comes after the ungrab's events: all are queued, and dropped here.
                    XSync(pDisplay, True);
                }
            } else if (m_bProbeForTesting.load() && AnyDeviceFree(probe)) {
                lose("The input lock found the keyboard or the pointer free; taking them again");
            }
            // Drain: everything the grabs take lands here and is dropped.
            while (XPending(pDisplay) > 0) {
                XEvent event;
                XNextEvent(pDisplay, &event);
                if (bHeld && IsUngrab(event) && event.xany.serial >= nHeldSince) {
                    lose("The input lock lost its grab; taking it again");
                }
            }
            if (bLostNow) {
                continue;
            }
            m_worker.WaitFor(ConnectionNumber(pDisplay), bHeld ? kCheckMs : kRetryMs);
        }
        ReleaseGrabs(pDisplay);
        connection.ClearErrors();
        m_bHeld.store(false);
    });
}

}  // namespace orlune
