#include "OrluneMessageStudentAnnounce.h"

#include "OrluneBaseStorage.h"
#include "OrluneFieldIO.h"
#include "OrluneTraceText.h"

COrluneMessageStudentAnnounce::COrluneMessageStudentAnnounce()
    : COrluneMessageBase(orlune::eStudentAnnounce, 1) {}

bool COrluneMessageStudentAnnounce::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteString(m_strMachineId);
    result &= storage.WriteWstring(m_strMachineName);
    result &= storage.WriteString(m_strAppVersion);
    result &= storage.WriteItem(m_nAppBuild);
    result &= storage.WriteBYTE(static_cast<std::uint8_t>(m_eAppType));
    result &= storage.WriteItem(m_nSessionId);
    return result;
}

bool COrluneMessageStudentAnnounce::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadString(m_strMachineId);
    result &= storage.ReadWstring(m_strMachineName);
    result &= storage.ReadString(m_strAppVersion);
    result &= storage.ReadItem(m_nAppBuild);
    result &= orlune::ReadByteEnum(storage, m_eAppType);
    result &= storage.ReadItem(m_nSessionId);
    return result;
}

void COrluneMessageStudentAnnounce::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_strMachineId", orlune::TraceText(m_strMachineId));
    orlune::AppendTraceLine(text, "m_strMachineName", orlune::TraceNarrow(m_strMachineName));
    orlune::AppendTraceLine(text, "m_strAppVersion", orlune::TraceText(m_strAppVersion));
    orlune::AppendTraceLine(text, "m_nAppBuild", m_nAppBuild);
    orlune::AppendTraceLine(text, "static_cast<orlune::q_uint8_t>(m_eAppType)",
                            orlune::TraceRawByte(static_cast<std::uint8_t>(m_eAppType)));
    orlune::AppendTraceLine(text, "m_nSessionId", m_nSessionId);
}

std::string COrluneMessageStudentAnnounce::GetMessageName() const {
    return "COrluneMessageStudentAnnounce";
}
