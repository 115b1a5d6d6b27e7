#include "OrluneMessageDemoStart.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneMessageDemoStart::COrluneMessageDemoStart() : COrluneMessageBase(orlune::eDemoStart, 1) {}

bool COrluneMessageDemoStart::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_nDisplayOption);
    result &= storage.WriteItem(m_nSenderIPAddress);
    result &= storage.WriteItem(m_nSenderPort);
    result &= storage.WriteItem(m_nDemoId);
    return result;
}

bool COrluneMessageDemoStart::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_nDisplayOption);
    result &= storage.ReadItem(m_nSenderIPAddress);
    result &= storage.ReadItem(m_nSenderPort);
    result &= storage.ReadItem(m_nDemoId);
    return result;
}

void COrluneMessageDemoStart::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nDisplayOption", m_nDisplayOption);
    orlune::AppendTraceLine(text, "m_nSenderIPAddress", m_nSenderIPAddress);
    orlune::AppendTraceLine(text, "m_nSenderPort", m_nSenderPort);
    orlune::AppendTraceLine(text, "m_nDemoId", m_nDemoId);
    orlune::AppendTraceLine(text, "m_nSenderId", m_nSenderId);
    orlune::AppendTraceLine(text, "m_nDisplayIndex", orlune::TraceRawByte(m_nDisplayIndex));
}

std::string COrluneMessageDemoStart::GetMessageName() const {
    return "COrluneMessageDemoStart";
}
