#pragma once

#include <cstdint>

// One remote-control mouse event as the student core hands it on.
class IRemoteControlMiceData {
public:
    virtual ~IRemoteControlMiceData() = default;

    virtual void GetMouseButtonState(bool& bLeft, bool& bRight, bool& bMiddle, bool& bDoubleClick) const = 0;
    virtual std::int16_t GetMouseXPos() const = 0;
    virtual std::int16_t GetMouseYPos() const = 0;
};
