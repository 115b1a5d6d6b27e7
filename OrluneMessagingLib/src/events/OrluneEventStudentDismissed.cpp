#include "OrluneEventStudentDismissed.h"

#include "OrluneTraceText.h"

COrluneEventStudentDismissed::COrluneEventStudentDismissed() : COrluneMessageBase(orlune::eEventStudentDismissed, 0) {}

bool COrluneEventStudentDismissed::Save(COrluneBaseStorage&) const {
    return false;
}

bool COrluneEventStudentDismissed::Load(COrluneBaseStorage&) {
    return false;
}

void COrluneEventStudentDismissed::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "nReason", nReason);
}

std::string COrluneEventStudentDismissed::GetMessageName() const {
    return "COrluneEventStudentDismissed";
}
