#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace Platform {
class X11Connection;
}

namespace orlune {

// Posts keyboard and pointer input into the X session with XTest, on one
// connection that every call shares under the object's lock, so the events
// of one call never interleave with another's. The connection is opened on
// first use; without it the calls post nothing and answer false.
class CX11InputInjector {
public:
    struct Modifiers {
        bool bCtrl = false;
        bool bShift = false;
        bool bAlt = false;
    };
    // Bits of PressedButtons.
    static constexpr unsigned kLeftBit = 1U;
    static constexpr unsigned kRightBit = 2U;
    static constexpr unsigned kMiddleBit = 4U;

    explicit CX11InputInjector(std::string displayName);
    ~CX11InputInjector();
    CX11InputInjector(const CX11InputInjector&) = delete;
    CX11InputInjector& operator=(const CX11InputInjector&) = delete;

    // X key events carry no modifier flags: each requested modifier that is
    // not already down is pressed before the key and released after it.
    bool Key(unsigned xKeyCode, bool bDown, Modifiers modifiers);
    // X button 1 left, 2 middle, 3 right, 4 and 5 the wheel; at the pointer
    // as it stands.
    bool Button(unsigned button, bool bDown);
    bool MoveTo(int x, int y);
    // The buttons the server holds down (kLeftBit, kRightBit, kMiddleBit);
    // 0 without a connection.
    unsigned PressedButtons();

private:
    bool Open();

    std::mutex m_lock;
    std::string m_strDisplay;
    std::unique_ptr<Platform::X11Connection> m_pConnection;
    bool m_bOpenFailed = false;
};

}  // namespace orlune
