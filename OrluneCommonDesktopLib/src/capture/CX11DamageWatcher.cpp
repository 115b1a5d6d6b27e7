#include "capture/CX11DamageWatcher.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

#include "OrluneGuard.h"
#include "logging/OrluneSystemLog.h"
#include "X11Connection.h"

namespace orlune {

namespace {

// Takes what was damaged since the last call out of the damage object.
std::vector<ScreenRect> TakeDamage(::Display* pDisplay, Damage damage) {
    std::vector<ScreenRect> rects;
    const XserverRegion region = XFixesCreateRegion(pDisplay, nullptr, 0);
    XDamageSubtract(pDisplay, damage, None, region);
    int nCount = 0;
    XRectangle* pRects = XFixesFetchRegion(pDisplay, region, &nCount);
    for (int i = 0; pRects != nullptr && i < nCount; ++i) {
        rects.push_back(ScreenRect{pRects[i].x, pRects[i].y, pRects[i].width, pRects[i].height});
    }
    if (pRects != nullptr) {
        XFree(pRects);
    }
    XFixesDestroyRegion(pDisplay, region);
    return rects;
}

}  // namespace

CX11DamageWatcher::CX11DamageWatcher(std::string displayName) : m_strDisplay(std::move(displayName)) {}

CX11DamageWatcher::~CX11DamageWatcher() {
    Stop();
}

bool CX11DamageWatcher::Start(Sink sink) {
    return ORLUNE_GUARDED(false, [&] {
        if (m_worker.IsRunning()) {
            return false;
        }
        auto pConnection = std::make_unique<Platform::X11Connection>(m_strDisplay);
        if (!pConnection->IsOpen()) {
            WriteSystemLog("The capture engine could not open the X display");
            return false;
        }
        ::Display* pDisplay = pConnection->Get();
        int nErrorBase = 0;
        int nFixesEvent = 0;
        int nFixesError = 0;
        if (!XDamageQueryExtension(pDisplay, &m_nDamageEventBase, &nErrorBase) ||
            !XFixesQueryExtension(pDisplay, &nFixesEvent, &nFixesError)) {
            WriteSystemLog("The X server offers no DAMAGE or XFIXES; the capture engine sees no updates");
            return false;
        }
        int nMajor = 1;
        int nMinor = 1;
        XDamageQueryVersion(pDisplay, &nMajor, &nMinor);
        int nFixesMajor = 2;
        int nFixesMinor = 0;
        XFixesQueryVersion(pDisplay, &nFixesMajor, &nFixesMinor);
        // One notification each time the damage goes from empty to not empty;
        // the thread empties it again by subtracting it into a region.
        m_nDamage = XDamageCreate(pDisplay, pConnection->Root(), XDamageReportNonEmpty);
        // A new damage object starts with the whole screen damaged; updates
        // report what changes from now on.
        XDamageSubtract(pDisplay, m_nDamage, None, None);
        if (!pConnection->SyncAndCheck()) {
            WriteSystemLog("The capture engine could not watch the screen");
            return false;
        }
        m_pConnection = std::move(pConnection);
        if (!m_worker.Start([this, sink = std::move(sink)] { Run(sink); })) {
            XDamageDestroy(pDisplay, m_nDamage);
            m_pConnection.reset();
            WriteSystemLog("The capture engine could not make its wake-up descriptor");
            return false;
        }
        return true;
    });
}

void CX11DamageWatcher::Stop() {
    ORLUNE_GUARDED_VOID([&] {
        m_worker.Stop();
        m_pConnection.reset();
    });
}

void CX11DamageWatcher::Run(Sink sink) {
    ORLUNE_GUARDED_VOID([&] {
        ::Display* pDisplay = m_pConnection->Get();
        const auto damage = static_cast<Damage>(m_nDamage);
        while (!m_worker.IsStopping()) {
            while (!m_worker.IsStopping() && XPending(pDisplay) > 0) {
                XEvent event;
                XNextEvent(pDisplay, &event);
                if (event.type != m_nDamageEventBase + XDamageNotify) {
                    continue;
                }
                // Notifications queued behind this one find the damage
                // already taken; they bring no update.
                const std::vector<ScreenRect> rects = TakeDamage(pDisplay, damage);
                if (!rects.empty() && sink) {
                    sink(kUpdateFrame, rects);
                }
            }
            m_worker.WaitFor(ConnectionNumber(pDisplay), -1);
        }
        XDamageDestroy(pDisplay, damage);
        m_pConnection->ClearErrors();
        if (sink) {
            sink(kUpdateStopped, {});
        }
    });
}

}  // namespace orlune
