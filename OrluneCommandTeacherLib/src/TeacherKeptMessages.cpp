#include "TeacherKeptMessages.h"

#include "OrluneEventStudentLeave.h"
#include "OrluneMessageStudentData.h"

bool CTeacherKeptMessages::GetUser(const COrluneMessageBase& message, std::uint16_t& user) {
    if (const auto* leave = dynamic_cast<const COrluneEventStudentLeave*>(&message)) {
        user = leave->m_userId;
        return true;
    }
    if (const auto* data = dynamic_cast<const COrluneMessageStudentData*>(&message)) {
        user = data->m_nMCSId;
        return true;
    }
    return false;
}

CTeacherKeptMessages::Verdict CTeacherKeptMessages::Add(std::uint16_t user, orlune::MessageType type, bool overBound) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Entry& entry = m_mapUsers[user];
    if (overBound && entry.m_nWaiting > 0) {
        if (entry.m_eLast == type) {
            return Verdict::eRepeat;
        }
        if (entry.m_nWaiting >= orlune::limits::kKeptMessagesPerStudent) {
            return Verdict::eUserFull;
        }
    }
    ++entry.m_nWaiting;
    entry.m_eLast = type;
    return Verdict::eKept;
}

void CTeacherKeptMessages::Release(std::uint16_t user) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_mapUsers.find(user);
    if (it == m_mapUsers.end()) {
        return;
    }
    if (--it->second.m_nWaiting == 0) {
        m_mapUsers.erase(it);
    }
}
