#include "OrluneChannelJoinMessage.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneChannelJoinMessage::COrluneChannelJoinMessage(orlune::MessageType type) : COrluneMessageBase(type, 1) {}

bool COrluneChannelJoinMessage::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_nDomain);
    result &= storage.WriteItem(m_nNodeId);
    result &= storage.WriteItem(m_nUserId);
    result &= storage.WriteItem(m_nChannelId);
    result &= storage.WriteItem(m_nResult);
    result &= storage.WriteItem(m_nOwnerId);
    return result;
}

bool COrluneChannelJoinMessage::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_nDomain);
    result &= storage.ReadItem(m_nNodeId);
    result &= storage.ReadItem(m_nUserId);
    result &= storage.ReadItem(m_nChannelId);
    result &= storage.ReadItem(m_nResult);
    result &= storage.ReadItem(m_nOwnerId);
    return result;
}

void COrluneChannelJoinMessage::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nDomain", m_nDomain);
    orlune::AppendTraceLine(text, "m_nNodeId", m_nNodeId);
    orlune::AppendTraceLine(text, "m_nUserId", m_nUserId);
    orlune::AppendTraceLine(text, "m_nChannelId", m_nChannelId);
    orlune::AppendTraceLine(text, "m_nResult", m_nResult);
    orlune::AppendTraceLine(text, "m_nOwnerId", m_nOwnerId);
}
