#include "OrluneEventGlobal.h"

#include "OrluneTraceText.h"

COrluneEventGlobal::COrluneEventGlobal() : COrluneMessageBase(orlune::eEventGlobal, 0) {}

bool COrluneEventGlobal::Save(COrluneBaseStorage&) const {
    return false;
}

bool COrluneEventGlobal::Load(COrluneBaseStorage&) {
    return false;
}

void COrluneEventGlobal::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "nType", nType);
}

std::string COrluneEventGlobal::GetMessageName() const {
    return "COrluneEventGlobal";
}

void COrluneEventGlobal::SetData(const std::shared_ptr<COrluneMessageBase>& message) {
    m_spMessage = message;
}
