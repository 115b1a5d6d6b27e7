#pragma once

#include <cstdint>
#include <memory>

namespace orlune {

class QSMInformationView;

// One browser window that has a cover: its window (the top-level X window
// that holds it), its bounds in global coordinates, and the cover.
class QSMBrowserWindowProp {
public:
    QSMBrowserWindowProp() = default;
    QSMBrowserWindowProp(std::int64_t windowID, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                         std::shared_ptr<QSMInformationView> overLapWindow = {})
        : m_nWindowID(windowID),
          m_nX(x),
          m_nY(y),
          m_nWidth(width),
          m_nHeight(height),
          m_pOverLapWindow(std::move(overLapWindow)) {}

    // 0: same window, same bounds; 1: same window, other bounds; -1: another window.
    int compare(const QSMBrowserWindowProp& other) const {
        if (m_nWindowID != other.m_nWindowID) {
            return -1;
        }
        const bool bSame =
            m_nX == other.m_nX && m_nY == other.m_nY && m_nWidth == other.m_nWidth && m_nHeight == other.m_nHeight;
        return bSame ? 0 : 1;
    }

    std::int64_t getWindowID() const { return m_nWindowID; }
    std::int32_t getX() const { return m_nX; }
    std::int32_t getY() const { return m_nY; }
    std::int32_t getWidth() const { return m_nWidth; }
    std::int32_t getHeight() const { return m_nHeight; }
    const std::shared_ptr<QSMInformationView>& getOverLapWindow() const { return m_pOverLapWindow; }
    void setOverLapWindow(std::shared_ptr<QSMInformationView> window) { m_pOverLapWindow = std::move(window); }

private:
    std::int64_t m_nWindowID = 0;
    std::int32_t m_nX = 0;
    std::int32_t m_nY = 0;
    std::int32_t m_nWidth = 0;
    std::int32_t m_nHeight = 0;
    std::shared_ptr<QSMInformationView> m_pOverLapWindow;
};

}  // namespace orlune
