#include "RemoteControlKeyState.h"

namespace {
constexpr std::uint32_t kExtendedPrefix = 0xE0;
constexpr std::uint32_t kSequencePrefix = 0xE1;
// An 0xE1 prefix is followed by two codes that together make one key.
constexpr int kSequenceLength = 2;
constexpr std::uint32_t kReleaseBit = 0x80;
constexpr std::uint32_t kCtrl = 0x1D;
constexpr std::uint32_t kLeftShift = 0x2A;
constexpr std::uint32_t kRightShift = 0x36;
constexpr std::uint32_t kAlt = 0x38;
}  // namespace

bool CRemoteControlKeyState::Decode(std::uint32_t received, std::uint32_t& code, bool& pressed) {
    // Only the low byte is a set-1 code; anything above it is noise.
    const std::uint32_t byte = received & 0xFF;
    if (m_nSequenceLeft > 0) {
        --m_nSequenceLeft;
        return false;
    }
    if (byte == kSequencePrefix) {
        m_nSequenceLeft = kSequenceLength;
        m_bExtended = false;
        return false;
    }
    if (byte == kExtendedPrefix) {
        m_bExtended = true;
        return false;
    }
    const bool extended = m_bExtended;
    m_bExtended = false;
    const std::uint32_t make = byte & ~kReleaseBit;
    const bool down = (byte & kReleaseBit) == 0;
    if (extended && (make == kLeftShift || make == kRightShift)) {
        // Keyboards wrap extended keys in made-up shift codes; no shift key
        // was touched.
        return false;
    }
    switch (make) {
        case kCtrl:
            m_bCtrl = down;
            return false;
        case kLeftShift:
        case kRightShift:
            m_bShift = down;
            return false;
        case kAlt:
            m_bAlt = down;
            return false;
        default:
            break;
    }
    code = make;
    pressed = down;
    return true;
}

void CRemoteControlKeyState::Reset() {
    m_bCtrl = false;
    m_bShift = false;
    m_bAlt = false;
    m_bExtended = false;
    m_nSequenceLeft = 0;
}
