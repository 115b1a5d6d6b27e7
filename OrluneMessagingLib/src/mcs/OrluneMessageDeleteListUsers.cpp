#include "OrluneMessageDeleteListUsers.h"

#include "OrluneFieldIO.h"
#include "OrluneLogger.h"
#include "OrluneTraceText.h"

COrluneMessageDeleteListUsers::COrluneMessageDeleteListUsers() : COrluneMessageBase(orlune::eDeleteListUsers, 1) {}

bool COrluneMessageDeleteListUsers::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_domain);
    result &= orlune::WriteList(storage, m_vecUserInfo, [&storage](const UserInfoEntry& entry) {
        bool written = storage.WriteItem(entry.nUserId);
        written &= storage.WriteItem(entry.nNodeId);
        return written;
    });
    return result;
}

bool COrluneMessageDeleteListUsers::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_domain);
    result = result && orlune::ReadList(storage, m_vecUserInfo, [&storage](UserInfoEntry& entry) {
                 bool read = storage.ReadItem(entry.nUserId);
                 read &= storage.ReadItem(entry.nNodeId);
                 return read;
             });
    return result;
}

void COrluneMessageDeleteListUsers::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_domain", m_domain);
    for (const UserInfoEntry& entry : m_vecUserInfo) {
        orlune::AppendTraceLine(text, "m_vecUserInfo[nIndex].nUserId", entry.nUserId);
        orlune::AppendTraceLine(text, "m_vecUserInfo[nIndex].nNodeId", entry.nNodeId);
    }
}

std::string COrluneMessageDeleteListUsers::GetMessageName() const {
    return "COrluneMessageDeleteListUsers";
}

void COrluneMessageDeleteListUsers::AddUserInfo(std::uint16_t userId, std::int64_t nodeId) {
    m_vecUserInfo.push_back(UserInfoEntry{userId, nodeId});
}

bool COrluneMessageDeleteListUsers::GetUserInfo(std::size_t index, std::uint16_t& userId, std::int64_t& nodeId) const {
    if (index >= m_vecUserInfo.size()) {
        orlune::LogError("COrluneMessageDeleteListUsers::GetUserInfo - invalid index.");
        return false;
    }
    userId = m_vecUserInfo[index].nUserId;
    nodeId = m_vecUserInfo[index].nNodeId;
    return true;
}

std::size_t COrluneMessageDeleteListUsers::GetCount() const {
    return m_vecUserInfo.size();
}
