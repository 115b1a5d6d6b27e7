#include "RemoteControlMiceData.h"

CRemoteControlMiceData::CRemoteControlMiceData(std::uint32_t nMouseFlags, std::int16_t nXPos, std::int16_t nYPos)
    : m_nMouseFlags(nMouseFlags), m_nMouseXPos(nXPos), m_nMouseYPos(nYPos) {}

void CRemoteControlMiceData::GetMouseButtonState(bool& bLeft, bool& bRight, bool& bMiddle, bool& bDoubleClick) const {
    bLeft = (m_nMouseFlags & kLeftButton) != 0;
    bRight = (m_nMouseFlags & kRightButton) != 0;
    bMiddle = (m_nMouseFlags & kMiddleButton) != 0;
    bDoubleClick = (m_nMouseFlags & kDoubleClick) != 0;
}
