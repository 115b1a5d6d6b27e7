#include "OrluneMessageConnectRequest.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneMessageConnectRequest::COrluneMessageConnectRequest() : COrluneMessageBase(orlune::eConnectRequest, 1) {}

bool COrluneMessageConnectRequest::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_nSourceId);
    result &= storage.WriteItem(m_nTargetId);
    return result;
}

bool COrluneMessageConnectRequest::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_nSourceId);
    result &= storage.ReadItem(m_nTargetId);
    return result;
}

void COrluneMessageConnectRequest::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nSourceId", m_nSourceId);
    orlune::AppendTraceLine(text, "m_nTargetId", m_nTargetId);
}

std::string COrluneMessageConnectRequest::GetMessageName() const {
    return "COrluneMessageConnectRequest";
}
