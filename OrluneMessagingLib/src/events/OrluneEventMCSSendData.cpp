#include "OrluneEventMCSSendData.h"

#include "OrluneTraceText.h"

COrluneEventMCSSendData::COrluneEventMCSSendData() : COrluneMessageBase(orlune::eEventMCSSendData, 0) {}

bool COrluneEventMCSSendData::Save(COrluneBaseStorage&) const {
    return false;
}

bool COrluneEventMCSSendData::Load(COrluneBaseStorage&) {
    return false;
}

void COrluneEventMCSSendData::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nSendingNode", m_nSendingNode);
    orlune::AppendTraceLine(text, "m_nDomain", m_nDomain);
    orlune::AppendTraceLine(text, "m_nSenderId", m_nSenderId);
    orlune::AppendTraceLine(text, "m_nChannelId", m_nChannelId);
    orlune::AppendTraceLine(text, "m_nPriority", m_nPriority);
    orlune::AppendTraceLine(text, "m_nSegmentation", m_nSegmentation);
}

std::string COrluneEventMCSSendData::GetMessageName() const {
    return "COrluneEventMCSSendData";
}

void COrluneEventMCSSendData::SetDataMessage(const std::shared_ptr<COrluneMessageBase>& message) {
    m_spDataMessage = message;
}
