#include "OrluneChannelUsersMessage.h"

#include "OrluneFieldIO.h"
#include "OrluneTraceText.h"

COrluneChannelUsersMessage::COrluneChannelUsersMessage(orlune::MessageType type) : COrluneMessageBase(type, 1) {}

bool COrluneChannelUsersMessage::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_Domain);
    result &= storage.WriteItem(m_owner_id);
    result &= storage.WriteItem(m_Channel_id);
    result &= storage.WriteItem(m_reason);
    result &= orlune::WriteList(storage, m_vecUserIds, [&storage](std::uint16_t id) { return storage.WriteItem(id); });
    return result;
}

bool COrluneChannelUsersMessage::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_Domain);
    result &= storage.ReadItem(m_owner_id);
    result &= storage.ReadItem(m_Channel_id);
    result &= storage.ReadItem(m_reason);
    result = result &&
             orlune::ReadList(storage, m_vecUserIds, [&storage](std::uint16_t& id) { return storage.ReadItem(id); });
    return result;
}

void COrluneChannelUsersMessage::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_Domain", m_Domain);
    orlune::AppendTraceLine(text, "m_owner_id", m_owner_id);
    orlune::AppendTraceLine(text, "m_Channel_id", m_Channel_id);
    orlune::AppendTraceLine(text, "m_reason", m_reason);
    orlune::AppendTraceLine(text, "nCount", m_vecUserIds.size());
    for (std::uint16_t id : m_vecUserIds) {
        orlune::AppendTraceLine(text, "m_vecUserIds[nIndex]", id);
    }
}
