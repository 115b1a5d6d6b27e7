#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/CScreenTileGrid.h"
#include "capture/CWakeableThread.h"

namespace Platform {
class X11Connection;
}

namespace orlune {

// Tells which parts of the X screen changed. Start opens a connection of its
// own, asks the server (DAMAGE) to track the root window and everything on
// it, and returns once tracking is in place; a thread of the watcher then
// hands the sink one update per damage notification: the region damaged
// since the last one, as rectangles in root coordinates (status
// kUpdateFrame). Stop wakes the thread and joins it; the sink's last call,
// from that thread, carries kUpdateStopped and no rectangles. Start and Stop
// are called from one thread; one object serves one Start.
class CX11DamageWatcher {
public:
    static constexpr int kUpdateFrame = 0;
    static constexpr int kUpdateStopped = 3;
    using Sink = std::function<void(int status, const std::vector<ScreenRect>& rects)>;

    // An empty name means the server named by DISPLAY.
    explicit CX11DamageWatcher(std::string displayName);
    ~CX11DamageWatcher();
    CX11DamageWatcher(const CX11DamageWatcher&) = delete;
    CX11DamageWatcher& operator=(const CX11DamageWatcher&) = delete;

    // False, with a system log line, without a display or its DAMAGE and
    // XFIXES extensions.
    bool Start(Sink sink);
    void Stop();

private:
    void Run(Sink sink);

    std::string m_strDisplay;
    std::unique_ptr<Platform::X11Connection> m_pConnection;
    unsigned long m_nDamage = 0;
    int m_nDamageEventBase = 0;
    CWakeableThread m_worker;
};

}  // namespace orlune
