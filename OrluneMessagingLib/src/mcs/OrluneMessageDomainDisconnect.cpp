#include "OrluneMessageDomainDisconnect.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneMessageDomainDisconnect::COrluneMessageDomainDisconnect() : COrluneMessageBase(orlune::eDomainDisconnect, 1) {}

bool COrluneMessageDomainDisconnect::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_nCallingNode);
    result &= storage.WriteItem(m_nCallingDomain);
    result &= storage.WriteItem(m_nReason);
    return result;
}

bool COrluneMessageDomainDisconnect::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_nCallingNode);
    result &= storage.ReadItem(m_nCallingDomain);
    result &= storage.ReadItem(m_nReason);
    return result;
}

void COrluneMessageDomainDisconnect::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nCallingNode", m_nCallingNode);
    orlune::AppendTraceLine(text, "m_nCallingDomain", m_nCallingDomain);
    orlune::AppendTraceLine(text, "m_nReason", m_nReason);
}

std::string COrluneMessageDomainDisconnect::GetMessageName() const {
    return "COrluneMessageDomainDisconnect";
}
