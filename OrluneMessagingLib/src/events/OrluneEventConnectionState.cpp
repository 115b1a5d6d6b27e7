#include "OrluneEventConnectionState.h"

#include "OrluneTraceText.h"

COrluneEventConnectionState::COrluneEventConnectionState() : COrluneMessageBase(orlune::eEventConnectionState, 0) {}

bool COrluneEventConnectionState::Save(COrluneBaseStorage&) const {
    return false;
}

bool COrluneEventConnectionState::Load(COrluneBaseStorage&) {
    return false;
}

void COrluneEventConnectionState::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "nState", nState);
}

std::string COrluneEventConnectionState::GetMessageName() const {
    return "COrluneEventConnectionState";
}

void COrluneEventConnectionState::SetData(const std::shared_ptr<COrluneMessageBase>& message) {
    m_spMessage = message;
}
