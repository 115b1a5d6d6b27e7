#include "CX11StackingWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <memory>

#include <X11/Xlib.h>

#include "OrluneGuard.h"
#include "OrluneMainQueue.h"
#include "X11Connection.h"

namespace orlune {

CX11StackingWatch::~CX11StackingWatch() {
    Stop();
}

bool CX11StackingWatch::Start(std::function<void()> onChange) {
    return ORLUNE_GUARDED(false, [&] {
        if (m_thread.joinable()) {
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
        m_nWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_nWakeFd < 0) {
            return false;
        }
        m_bStopping.store(false);
        m_thread = std::thread([this, pConnection, onChange = std::move(onChange)] {
            ORLUNE_GUARDED_VOID([&] {
                ::Display* pDisplay = pConnection->Get();
                bool bPending = false;
                auto last = std::chrono::steady_clock::now() - kPeriod;
                while (!m_bStopping.load()) {
                    while (XPending(pDisplay) > 0) {
                        XEvent event;
                        XNextEvent(pDisplay, &event);
                        if (event.type == MapNotify || event.type == ConfigureNotify || event.type == CirculateNotify) {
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
                    pollfd waits[2] = {{ConnectionNumber(pDisplay), POLLIN, 0}, {m_nWakeFd, POLLIN, 0}};
                    poll(waits, 2, timeout);
                }
            });
        });
        return true;
    });
}

void CX11StackingWatch::Stop() {
    ORLUNE_GUARDED_VOID([&] {
        if (m_thread.joinable()) {
            m_bStopping.store(true);
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = write(m_nWakeFd, &one, sizeof(one));
            m_thread.join();
        }
        if (m_nWakeFd >= 0) {
            close(m_nWakeFd);
            m_nWakeFd = -1;
        }
    });
}

}  // namespace orlune
