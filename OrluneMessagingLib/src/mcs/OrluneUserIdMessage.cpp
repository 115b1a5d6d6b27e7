#include "OrluneUserIdMessage.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneUserIdMessage::COrluneUserIdMessage(orlune::MessageType type) : COrluneMessageBase(type, 1) {}

bool COrluneUserIdMessage::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_requestingNode);
    result &= storage.WriteItem(m_domain);
    result &= storage.WriteItem(m_userHandle);
    result &= storage.WriteItem(m_userId);
    result &= storage.WriteItem(m_reason);
    return result;
}

bool COrluneUserIdMessage::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_requestingNode);
    result &= storage.ReadItem(m_domain);
    result &= storage.ReadItem(m_userHandle);
    result &= storage.ReadItem(m_userId);
    result &= storage.ReadItem(m_reason);
    return result;
}

void COrluneUserIdMessage::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_requestingNode", m_requestingNode);
    orlune::AppendTraceLine(text, "m_domain", m_domain);
    orlune::AppendTraceLine(text, "m_userHandle", m_userHandle);
    orlune::AppendTraceLine(text, "m_userId", m_userId);
    orlune::AppendTraceLine(text, "m_reason", m_reason);
}
