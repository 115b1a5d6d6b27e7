#include "OrluneEventLocal.h"

#include "OrluneTraceText.h"

COrluneEventLocal::COrluneEventLocal() : COrluneMessageBase(orlune::eEventLocal, 0) {}

bool COrluneEventLocal::Save(COrluneBaseStorage&) const {
    return false;
}

bool COrluneEventLocal::Load(COrluneBaseStorage&) {
    return false;
}

void COrluneEventLocal::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nType", m_nType);
}

std::string COrluneEventLocal::GetMessageName() const {
    return "COrluneEventLocal";
}

std::uint32_t COrluneEventLocal::GetType() const {
    return m_nType;
}

void COrluneEventLocal::SetData(const std::shared_ptr<COrluneMessageBase>& message) {
    m_spMessage = message;
}
