#include "OrluneMessageCommandConfirm.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneMessageCommandConfirm::COrluneMessageCommandConfirm() : COrluneMessageBase(orlune::eCommandConfirm, 1) {}

bool COrluneMessageCommandConfirm::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_nCommandId);
    return result;
}

bool COrluneMessageCommandConfirm::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_nCommandId);
    return result;
}

void COrluneMessageCommandConfirm::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nCommandId", m_nCommandId);
    orlune::AppendTraceLine(text, "m_nSendingNode", m_nSendingNode);
    orlune::AppendTraceLine(text, "m_nSenderId", m_nSenderId);
    orlune::AppendTraceLine(text, "m_nChannelId", m_nChannelId);
}

std::string COrluneMessageCommandConfirm::GetMessageName() const {
    return "COrluneMessageCommandConfirm";
}
