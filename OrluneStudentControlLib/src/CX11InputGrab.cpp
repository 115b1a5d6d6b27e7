#include "CX11InputGrab.h"

#include <X11/Xlib.h>

#include "OrluneGuard.h"
#include "logging/OrluneSystemLog.h"
#include "X11Connection.h"

namespace orlune {

namespace {

// How often a grab that another client holds is tried again. X tells nobody
// when a grab ends, so this is the only way to learn it.
constexpr int kRetryMs = 100;

constexpr unsigned kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

::Window MakeWindow(::Display* pDisplay, ::Window root) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = StructureNotifyMask;
    const int nScreen = DefaultScreen(pDisplay);
    const ::Window window = XCreateWindow(pDisplay, root, 0, 0, static_cast<unsigned>(DisplayWidth(pDisplay, nScreen)),
                                          static_cast<unsigned>(DisplayHeight(pDisplay, nScreen)), 0, CopyFromParent,
                                          InputOnly, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    XMapRaised(pDisplay, window);
    return window;
}

// Both grabs or neither. Xlib answers GrabSuccess when the request itself
// failed (a window another client destroyed), so errors count as refusal.
bool TakeGrabs(Platform::X11Connection& connection, ::Window window) {
    ::Display* pDisplay = connection.Get();
    connection.ClearErrors();
    if (XGrabKeyboard(pDisplay, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess) {
        return false;
    }
    if (XGrabPointer(pDisplay, window, False, kPointerEvents, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) !=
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

}  // namespace

CX11InputGrab::CX11InputGrab(std::string displayName) : m_strDisplay(std::move(displayName)) {}

CX11InputGrab::~CX11InputGrab() {
    Stop();
}

bool CX11InputGrab::Start(std::function<void()> onHeld) {
    return ORLUNE_GUARDED(false, [&] {
        if (m_worker.IsRunning()) {
            return false;
        }
        if (!m_worker.Start([this, onHeld = std::move(onHeld)] { Run(onHeld); })) {
            WriteSystemLog("The input lock could not make its wake-up descriptor");
            return false;
        }
        return true;
    });
}

void CX11InputGrab::Stop() {
    m_worker.Stop();
}

void CX11InputGrab::Run(std::function<void()> onHeld) {
    ORLUNE_GUARDED_VOID([&] {
        Platform::X11Connection connection(m_strDisplay);
        if (!connection.IsOpen()) {
            WriteSystemLog("The input lock could not open the X display");
            return;
        }
        ::Display* pDisplay = connection.Get();
        ::Window window = MakeWindow(pDisplay, connection.Root());
        if (!connection.SyncAndCheck()) {
            WriteSystemLog("The input lock could not make its window");
            return;
        }
        bool bEverHeld = false;
        bool bReportedBusy = false;
        bool bHeld = false;
        while (!m_worker.IsStopping()) {
            if (!bHeld) {
                bHeld = TakeGrabs(connection, window);
                m_bHeld.store(bHeld);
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
            }
            // Drain: everything the grabs take lands here and is dropped.
            while (XPending(pDisplay) > 0) {
                XEvent event;
                XNextEvent(pDisplay, &event);
                if (event.type == UnmapNotify && event.xunmap.window == window) {
                    // Another client unmapped the window, which ends both grabs.
                    bHeld = false;
                    m_bHeld.store(false);
                    WriteSystemLog("The input lock lost its grab; taking it again");
                    XMapRaised(pDisplay, window);
                } else if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
                    bHeld = false;
                    m_bHeld.store(false);
                    WriteSystemLog("The input lock lost its window; taking the grab again");
                    window = MakeWindow(pDisplay, connection.Root());
                }
            }
            if (!bHeld) {
                // A window mapped again must be viewable before a grab on it can hold.
                XSync(pDisplay, False);
                if (XPending(pDisplay) > 0) {
                    continue;
                }
            }
            m_worker.WaitFor(ConnectionNumber(pDisplay), bHeld ? -1 : kRetryMs);
        }
        XUngrabPointer(pDisplay, CurrentTime);
        XUngrabKeyboard(pDisplay, CurrentTime);
        XDestroyWindow(pDisplay, window);
        connection.ClearErrors();
        m_bHeld.store(false);
    });
}

}  // namespace orlune
