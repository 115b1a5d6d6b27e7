#include "OrluneMessageRemoteControlHookCommand.h"

#include "OrluneFieldIO.h"
#include "OrluneTraceText.h"

COrluneMessageRemoteControlHookCommand::COrluneMessageRemoteControlHookCommand()
    : COrluneMessageBase(orlune::eRemoteControlHookCommand, 1) {}

bool COrluneMessageRemoteControlHookCommand::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(static_cast<std::uint32_t>(m_eCommandType));
    result &= storage.WriteItem(m_nMousePos);
    result &= storage.WriteItem(m_nMouseFlags);
    result &= storage.WriteItem(m_nKeyScanCode);
    result &= storage.WriteItem(m_nVirtualKey);
    return result;
}

bool COrluneMessageRemoteControlHookCommand::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = orlune::ReadDwordEnum(storage, m_eCommandType);
    result &= storage.ReadItem(m_nMousePos);
    result &= storage.ReadItem(m_nMouseFlags);
    result &= storage.ReadItem(m_nKeyScanCode);
    result &= storage.ReadItem(m_nVirtualKey);
    return result;
}

void COrluneMessageRemoteControlHookCommand::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_eCommandType", static_cast<std::uint32_t>(m_eCommandType));
    orlune::AppendTraceLine(text, "m_nMousePos", m_nMousePos);
    orlune::AppendTraceLine(text, "m_nMouseFlags", m_nMouseFlags);
    orlune::AppendTraceLine(text, "m_nKeyScanCode", m_nKeyScanCode);
    orlune::AppendTraceLine(text, "m_nVirtualKey", m_nVirtualKey);
}

std::string COrluneMessageRemoteControlHookCommand::GetMessageName() const {
    return "COrluneMessageRemoteControlHookCommand";
}

void COrluneMessageRemoteControlHookCommand::SetMouseXYPos(std::int16_t x, std::int16_t y) {
    // Through the unsigned 16-bit forms, so that a negative x does not spread
    // its sign into y's half.
    m_nMousePos = (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) | static_cast<std::uint16_t>(x);
}

std::int16_t COrluneMessageRemoteControlHookCommand::GetMouseXPos() const {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(m_nMousePos & 0xFFFF));
}

std::int16_t COrluneMessageRemoteControlHookCommand::GetMouseYPos() const {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(m_nMousePos >> 16));
}
