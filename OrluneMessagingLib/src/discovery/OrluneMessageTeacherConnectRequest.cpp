#include "OrluneMessageTeacherConnectRequest.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneMessageTeacherConnectRequest::COrluneMessageTeacherConnectRequest()
    : COrluneApplicationInfoMessage(orlune::eTeacherConnectRequest) {}

bool COrluneMessageTeacherConnectRequest::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteString(m_strMachineId);
    result &= storage.WriteWstring(m_strMachineName);
    result &= storage.WriteString(m_strClassroomId);
    result &= storage.WriteWstring(m_strClassroomName);
    result &= storage.WriteString(m_strUserMachineId);
    result &= storage.WriteWstring(m_strUserMachineName);
    result &= SaveApplicationInfo(storage);
    return result;
}

bool COrluneMessageTeacherConnectRequest::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadString(m_strMachineId);
    result &= storage.ReadWstring(m_strMachineName);
    result &= storage.ReadString(m_strClassroomId);
    result &= storage.ReadWstring(m_strClassroomName);
    result &= storage.ReadString(m_strUserMachineId);
    result &= storage.ReadWstring(m_strUserMachineName);
    result &= LoadApplicationInfo(storage);
    return result;
}

void COrluneMessageTeacherConnectRequest::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_strMachineId", orlune::TraceText(m_strMachineId));
    orlune::AppendTraceLine(text, "m_strMachineName", orlune::TraceNarrow(m_strMachineName));
    orlune::AppendTraceLine(text, "m_strClassroomId", orlune::TraceText(m_strClassroomId));
    orlune::AppendTraceLine(text, "m_strClassroomName", orlune::TraceNarrow(m_strClassroomName));
    orlune::AppendTraceLine(text, "m_strUserMachineId", orlune::TraceText(m_strUserMachineId));
    orlune::AppendTraceLine(text, "m_strUserMachineName", orlune::TraceNarrow(m_strUserMachineName));
    TraceApplicationInfo(text);
}

std::string COrluneMessageTeacherConnectRequest::GetMessageName() const {
    return "COrluneMessageTeacherConnectRequest";
}
