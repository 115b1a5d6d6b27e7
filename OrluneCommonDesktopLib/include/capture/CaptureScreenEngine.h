#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "capture/CScreenTileGrid.h"
#include "queue/QSMFeature.h"

namespace orlune {

class CX11DamageWatcher;

// Works out which 64 x 64 tiles of the main display change while the
// teacher controls this computer. The main display and its size are read
// once, when the engine is made (later display changes are not followed).
// While running, every screen update (X DAMAGE on the root, on the
// watcher's own thread) is clipped to the main display, moved to its
// origin and handed to HandleStream, which calls CaptureImageByRect once
// per touched tile. CaptureImageByRect has no effect: the pictures sent
// during remote control come from the student core's engine.
//
// State 2 only once updates are being watched; without an X display or its
// DAMAGE extension the engine stays in state 1 with a system log line.
// Stop joins the watcher's thread, so no tile is reported after it.
class CaptureScreenEngine : public QSMFeature {
public:
    static constexpr int kFrameComplete = 0;
    static constexpr int kFrameStopped = 3;

    static std::shared_ptr<CaptureScreenEngine> sharedInstance();

    CaptureScreenEngine();
    ~CaptureScreenEngine() override;

    // One update: the dirty rectangles in main-display pixels. Updates are
    // handled one at a time; status kFrameStopped reports nothing.
    void HandleStream(int frameStatus, const std::vector<ScreenRect>& dirtyRects);
    // The tile-capture operation; intentionally empty.
    void CaptureImageByRect(const ScreenRect& tile);

    std::int32_t GetColumns() const { return m_grid.GetColumns(); }
    std::int32_t GetRows() const { return m_grid.GetRows(); }
    // The main display's bounds in root coordinates when the engine was made.
    ScreenRect GetDisplayBounds() const { return m_displayBounds; }

    // Sees every CaptureImageByRect call (on the updating thread).
    void SetCaptureHookForTesting(std::function<void(const ScreenRect&)> hook);

protected:
    bool needsToRunOnMainThread() const override { return true; }
    void doStart() override;
    void doStop() override;

private:
    void OnRootDamage(int status, const std::vector<ScreenRect>& rects);

    ScreenRect m_displayBounds;
    // region_sem: one update at a time; guards the grid.
    std::mutex m_regionLock;
    CScreenTileGrid m_grid;
    std::mutex m_hookLock;
    std::function<void(const ScreenRect&)> m_hook;
    // Made and dropped on the main thread in doStart and doStop.
    std::unique_ptr<CX11DamageWatcher> m_pWatcher;
};

}  // namespace orlune
