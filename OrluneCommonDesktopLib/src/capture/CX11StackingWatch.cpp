#include "capture/CX11StackingWatch.h"

#include <memory>

#include <X11/Xlib.h>

#include "OrluneGuard.h"
#include "OrluneCommonDesktopLimits.h"
#include "queue/OrluneMainQueue.h"
#include "X11Connection.h"

namespace orlune {

namespace {

constexpr auto kPeriod = limits::kStackingWatchPeriod;

}  // namespace

CX11StackingWatch::~CX11StackingWatch() {
    Stop();
}

bool CX11StackingWatch::Start(std::function<void()> onChange) {
    return ORLUNE_GUARDED(false, [&] {
        if (m_worker.IsRunning()) {
            return false;
        }
        auto pConnection = std::make_shared<Platform::X11Connection>("");
        if (!pConnection->IsOpen()) {
            return false;
        }
        ::Display* pDisplay = pConnection->Get();
        for (int screen = 0; screen < ScreenCount(pDisplay); ++screen) {
            XSelectInput(pDisplay, RootWindow(pDisplay, screen), SubstructureNotifyMask);
        }
        if (!pConnection->SyncAndCheck()) {
            return false;
        }
        return m_worker.Start([this, pConnection, onChange = std::move(onChange)] {
            ORLUNE_GUARDED_VOID([&] {
                ::Display* pDisplay = pConnection->Get();
                bool bPending = false;
                auto last = std::chrono::steady_clock::now() - kPeriod;
                while (!m_worker.IsStopping()) {
                    while (XPending(pDisplay) > 0) {
                        XEvent event;
                        XNextEvent(pDisplay, &event);
                        if (event.type == MapNotify || event.type == UnmapNotify || event.type == ConfigureNotify ||
                            event.type == CirculateNotify) {
                            bPending = true;
                        }
                    }
                    const auto now = std::chrono::steady_clock::now();
                    if (bPending && now - last >= kPeriod) {
                        bPending = false;
                        last = now;
                        COrluneMainQueue::Post(onChange);
                    }
                    int timeout = -1;
                    if (bPending) {
                        timeout =
                            static_cast<int>(
                                std::chrono::duration_cast<std::chrono::milliseconds>(last + kPeriod - now).count()) +
                            1;
                    }
                    m_worker.WaitFor(ConnectionNumber(pDisplay), timeout);
                }
            });
        });
    });
}

void CX11StackingWatch::Stop() {
    m_worker.Stop();
}

}  // namespace orlune
