#pragma once

#include <cstdint>

#include "IRemoteControlMiceData.h"

// One remote-control mouse event: the teacher's button word and the pointer
// position, unchanged. Buttons: 0x20 left, 0x08 right, 0x10 middle,
// 0x10000 double click; other bits mean nothing.
class CRemoteControlMiceData : public IRemoteControlMiceData {
public:
    static constexpr std::uint32_t kRightButton = 0x08;
    static constexpr std::uint32_t kMiddleButton = 0x10;
    static constexpr std::uint32_t kLeftButton = 0x20;
    static constexpr std::uint32_t kDoubleClick = 0x10000;

    CRemoteControlMiceData(std::uint32_t nMouseFlags, std::int16_t nXPos, std::int16_t nYPos);
    ~CRemoteControlMiceData() override = default;

    void GetMouseButtonState(bool& bLeft, bool& bRight, bool& bMiddle, bool& bDoubleClick) const override;
    std::int16_t GetMouseXPos() const override { return m_nMouseXPos; }
    std::int16_t GetMouseYPos() const override { return m_nMouseYPos; }

private:
    const std::uint32_t m_nMouseFlags;
    const std::int16_t m_nMouseXPos;
    const std::int16_t m_nMouseYPos;
};
