#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "IDisplayBackend.h"

// The lab screen's display backend: passes everything to the display it
// wraps and, while changing is on, has the whole picture painted anew before
// every capture, so that each capture differs from the last in every tile
// (a screen playing a video, at whatever rate the capturer samples it).
class CLabChangingDisplay : public Platform::IDisplayBackend {
public:
    // repaint: paints the wrapped display afresh; called on the capturing
    // thread.
    CLabChangingDisplay(std::shared_ptr<Platform::IDisplayBackend> spDisplay, std::function<void()> repaint);

    void SetChanging(bool changing) { m_bChanging.store(changing); }

    bool ListDisplays(std::vector<Platform::MonitorInfo>& displays) override;
    bool CaptureDisplay(Platform::DisplayId id,
                        const std::function<bool(const Platform::NativeFrame&)>& consume) override;

private:
    std::shared_ptr<Platform::IDisplayBackend> m_spDisplay;
    std::function<void()> m_repaint;
    std::atomic<bool> m_bChanging{false};
};
