#include "OrluneMessageStudentData.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneMessageStudentData::COrluneMessageStudentData() : COrluneMessageBase(orlune::eStudentData, 1) {}

bool COrluneMessageStudentData::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteWstring(m_strUsername);
    result &= storage.WriteWstring(m_strNickname);
    result &= storage.WriteWstring(m_strClassroomName);
    result &= storage.WriteItem(m_nMCSId);
    result &= storage.WriteWstring(m_strMachineName);
    result &= storage.WriteString(m_strMachineId);
    result &= storage.WriteWstring(m_strOSName);
    result &= storage.WriteString(m_strAppVersion);
    result &= storage.WriteItem(m_nAppBuild);
    result &= storage.WriteItem(m_nAppType);
    result &= storage.WriteItem(m_nMACAddress);
    return result;
}

bool COrluneMessageStudentData::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadWstring(m_strUsername);
    result &= storage.ReadWstring(m_strNickname);
    result &= storage.ReadWstring(m_strClassroomName);
    result &= storage.ReadItem(m_nMCSId);
    result &= storage.ReadWstring(m_strMachineName);
    result &= storage.ReadString(m_strMachineId);
    result &= storage.ReadWstring(m_strOSName);
    result &= storage.ReadString(m_strAppVersion);
    result &= storage.ReadItem(m_nAppBuild);
    result &= storage.ReadItem(m_nAppType);
    result &= storage.ReadItem(m_nMACAddress);
    return result;
}

void COrluneMessageStudentData::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_strUsername", orlune::TraceNarrow(m_strUsername));
    orlune::AppendTraceLine(text, "m_strNickname", orlune::TraceNarrow(m_strNickname));
    orlune::AppendTraceLine(text, "m_strClassroomName", orlune::TraceNarrow(m_strClassroomName));
    orlune::AppendTraceLine(text, "m_nMCSId", m_nMCSId);
    orlune::AppendTraceLine(text, "m_strMachineName", orlune::TraceNarrow(m_strMachineName));
    orlune::AppendTraceLine(text, "m_strMachineId", orlune::TraceText(m_strMachineId));
    orlune::AppendTraceLine(text, "m_strOSName", orlune::TraceNarrow(m_strOSName));
    orlune::AppendTraceLine(text, "m_strAppVersion", orlune::TraceText(m_strAppVersion));
    orlune::AppendTraceLine(text, "m_nAppBuild", m_nAppBuild);
    orlune::AppendTraceLine(text, "m_nAppType", m_nAppType);
    orlune::AppendTraceLine(text, "m_nMACAddress", m_nMACAddress);
    orlune::AppendTraceLine(text, "m_nIPAddress", m_nIPAddress);
}

std::string COrluneMessageStudentData::GetMessageName() const {
    return "COrluneMessageStudentData";
}
