#include "OrluneMessageTeacherLeaving.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneMessageTeacherLeaving::COrluneMessageTeacherLeaving() : COrluneMessageBase(orlune::eTeacherLeaving, 1) {}

bool COrluneMessageTeacherLeaving::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteString(m_strMachineId);
    result &= storage.WriteString(m_strClassroomId);
    return result;
}

bool COrluneMessageTeacherLeaving::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadString(m_strMachineId);
    result &= storage.ReadString(m_strClassroomId);
    return result;
}

void COrluneMessageTeacherLeaving::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_strMachineId", orlune::TraceText(m_strMachineId));
    orlune::AppendTraceLine(text, "m_strClassroomId", orlune::TraceText(m_strClassroomId));
}

std::string COrluneMessageTeacherLeaving::GetMessageName() const {
    return "COrluneMessageTeacherLeaving";
}
