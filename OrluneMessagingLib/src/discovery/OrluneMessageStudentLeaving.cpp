#include "OrluneMessageStudentLeaving.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneMessageStudentLeaving::COrluneMessageStudentLeaving() : COrluneMessageBase(orlune::eStudentLeaving, 1) {}

bool COrluneMessageStudentLeaving::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteString(m_strMachineId);
    return result;
}

bool COrluneMessageStudentLeaving::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadString(m_strMachineId);
    return result;
}

void COrluneMessageStudentLeaving::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_strMachineId", orlune::TraceText(m_strMachineId));
}

std::string COrluneMessageStudentLeaving::GetMessageName() const {
    return "COrluneMessageStudentLeaving";
}
