#include "OrluneApplicationInfoMessage.h"

#include "OrluneBaseStorage.h"
#include "OrluneFieldIO.h"
#include "OrluneTraceText.h"

COrluneApplicationInfoMessage::COrluneApplicationInfoMessage(orlune::MessageType type) : COrluneMessageBase(type, 1) {}

bool COrluneApplicationInfoMessage::SaveApplicationInfo(COrluneBaseStorage& storage) const {
    bool result = storage.WriteString(m_strAppVersion);
    result &= storage.WriteItem(m_nAppBuild);
    result &= storage.WriteBYTE(static_cast<std::uint8_t>(m_eAppType));
    result &= storage.WriteItem(m_nSessionId);
    return result;
}

bool COrluneApplicationInfoMessage::LoadApplicationInfo(COrluneBaseStorage& storage) {
    bool result = storage.ReadString(m_strAppVersion);
    result &= storage.ReadItem(m_nAppBuild);
    result &= orlune::ReadByteEnum(storage, m_eAppType);
    result &= storage.ReadItem(m_nSessionId);
    return result;
}

void COrluneApplicationInfoMessage::TraceApplicationInfo(std::string& text) const {
    orlune::AppendTraceLine(text, "m_strAppVersion", orlune::TraceText(m_strAppVersion));
    orlune::AppendTraceLine(text, "m_nAppBuild", m_nAppBuild);
    orlune::AppendTraceLine(text, "static_cast<orlune::q_uint8_t>(m_eAppType)",
                            orlune::TraceRawByte(static_cast<std::uint8_t>(m_eAppType)));
    orlune::AppendTraceLine(text, "m_nSessionId", m_nSessionId);
}
