#include "OrluneMessageStudentAnnounce.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneMessageStudentAnnounce::COrluneMessageStudentAnnounce()
    : COrluneApplicationInfoMessage(orlune::eStudentAnnounce) {}

bool COrluneMessageStudentAnnounce::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteString(m_strMachineId);
    result &= storage.WriteWstring(m_strMachineName);
    result &= SaveApplicationInfo(storage);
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
    result &= LoadApplicationInfo(storage);
    return result;
}

void COrluneMessageStudentAnnounce::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_strMachineId", orlune::TraceText(m_strMachineId));
    orlune::AppendTraceLine(text, "m_strMachineName", orlune::TraceNarrow(m_strMachineName));
    TraceApplicationInfo(text);
}

std::string COrluneMessageStudentAnnounce::GetMessageName() const {
    return "COrluneMessageStudentAnnounce";
}
