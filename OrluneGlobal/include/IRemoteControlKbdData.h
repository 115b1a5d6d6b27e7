#pragma once

#include <cstdint>

// One remote-control key event as the student core hands it on: a set-1
// scan code with its press bit taken out, and the modifier states that the
// earlier key events left.
class IRemoteControlKbdData {
public:
    virtual ~IRemoteControlKbdData() = default;

    virtual std::uint32_t GetScanCode() const = 0;
    // True for a key press.
    virtual bool GetState() const = 0;
    virtual void GetSpecialKeys(bool& bControl, bool& bAlt, bool& bShift) const = 0;
    // False for prefix and modifier codes, which only change the stored
    // states; the core hands on only keys for which it returned true.
    virtual bool ProcessScanCode() = 0;
};
