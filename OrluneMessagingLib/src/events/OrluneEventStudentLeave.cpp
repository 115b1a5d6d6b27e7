#include "OrluneEventStudentLeave.h"

#include "OrluneTraceText.h"

COrluneEventStudentLeave::COrluneEventStudentLeave() : COrluneMessageBase(orlune::eEventStudentLeave, 0) {}

bool COrluneEventStudentLeave::Save(COrluneBaseStorage&) const {
    return false;
}

bool COrluneEventStudentLeave::Load(COrluneBaseStorage&) {
    return false;
}

void COrluneEventStudentLeave::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_domain", m_domain);
    orlune::AppendTraceLine(text, "m_userId", m_userId);
    orlune::AppendTraceLine(text, "m_nodeId", m_nodeId);
}

std::string COrluneEventStudentLeave::GetMessageName() const {
    return "COrluneEventStudentLeave";
}
