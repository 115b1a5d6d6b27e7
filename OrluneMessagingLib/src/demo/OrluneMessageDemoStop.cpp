#include "OrluneMessageDemoStop.h"

#include "OrluneTraceText.h"

COrluneMessageDemoStop::COrluneMessageDemoStop() : COrluneMessageBase(orlune::eDemoStop, 1) {}

void COrluneMessageDemoStop::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nChannelId", m_nChannelId);
}

std::string COrluneMessageDemoStop::GetMessageName() const {
    return "COrluneMessageDemoStop";
}
