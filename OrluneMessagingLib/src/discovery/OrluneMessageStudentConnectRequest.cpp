#include "OrluneMessageStudentConnectRequest.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneMessageStudentConnectRequest::COrluneMessageStudentConnectRequest()
    : COrluneApplicationInfoMessage(orlune::eStudentConnectRequest) {}

bool COrluneMessageStudentConnectRequest::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteString(m_strClassroomCode);
    result &= storage.WriteString(m_strMachineId);
    result &= storage.WriteWstring(m_strMachineName);
    result &= SaveApplicationInfo(storage);
    return result;
}

bool COrluneMessageStudentConnectRequest::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadString(m_strClassroomCode);
    result &= storage.ReadString(m_strMachineId);
    result &= storage.ReadWstring(m_strMachineName);
    result &= LoadApplicationInfo(storage);
    return result;
}

void COrluneMessageStudentConnectRequest::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_strClassroomCode", orlune::TraceText(m_strClassroomCode));
    orlune::AppendTraceLine(text, "m_strMachineId", orlune::TraceText(m_strMachineId));
    orlune::AppendTraceLine(text, "m_strMachineName", orlune::TraceNarrow(m_strMachineName));
    TraceApplicationInfo(text);
}

std::string COrluneMessageStudentConnectRequest::GetMessageName() const {
    return "COrluneMessageStudentConnectRequest";
}
