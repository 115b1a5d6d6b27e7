#include "OrluneMessageBase.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneMessageBase::COrluneMessageBase(orlune::MessageType type, std::uint8_t version)
    : m_eMsgType(type), m_nMsgVersion(version) {}

bool COrluneMessageBase::Save(COrluneBaseStorage& storage) const {
    std::uint32_t size = 0;
    if (storage.IsSerializable() && !GetSerializationSize(size)) {
        return false;
    }
    bool result = storage.WriteDWORD(GetSignature());
    result &= storage.WriteDWORD(size);
    result &= storage.WriteWORD(static_cast<std::uint16_t>(m_eMsgType));
    result &= storage.WriteBYTE(m_nMsgVersion);
    return result;
}

bool COrluneMessageBase::Load(COrluneBaseStorage& storage) {
    std::uint32_t signature = 0;
    if (!storage.ReadDWORD(signature) || signature != GetSignature()) {
        return false;
    }
    std::uint32_t size = 0;
    if (!storage.ReadDWORD(size) || size == 0) {
        return false;
    }
    std::uint16_t type = 0;
    if (!storage.ReadWORD(type) || static_cast<std::uint32_t>(type) != m_eMsgType) {
        return false;
    }
    std::uint8_t version = 0;
    if (!storage.ReadBYTE(version)) {
        return false;
    }
    // A newer sender may have appended fields this version does not know;
    // they stay unread.
    if (version <= m_nMsgVersion) {
        m_nMsgVersion = version;
    }
    return true;
}

void COrluneMessageBase::Trace(std::string& text) const {
    text += "| MessageType: ";
    text += GetMessageName();
    orlune::AppendTraceLine(text, "m_nMsgVersion", m_nMsgVersion);
}
