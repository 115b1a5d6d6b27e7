#include "LabChangingDisplay.h"

#include <utility>

CLabChangingDisplay::CLabChangingDisplay(std::shared_ptr<Platform::IDisplayBackend> spDisplay,
                                         std::function<void()> repaint)
    : m_spDisplay(std::move(spDisplay)), m_repaint(std::move(repaint)) {}

bool CLabChangingDisplay::ListDisplays(std::vector<Platform::MonitorInfo>& displays) {
    return m_spDisplay->ListDisplays(displays);
}

bool CLabChangingDisplay::CaptureDisplay(Platform::DisplayId id,
                                         const std::function<bool(const Platform::NativeFrame&)>& consume) {
    if (m_bChanging.load()) {
        m_repaint();
    }
    return m_spDisplay->CaptureDisplay(id, consume);
}
