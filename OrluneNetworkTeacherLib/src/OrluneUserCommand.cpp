#include "OrluneUserCommand.h"

#include "OrluneMessageBase.h"

COrluneUserCommand::COrluneUserCommand(orlune::FeatureType type, std::uint16_t channelId,
                                       const std::shared_ptr<COrluneMessageBase>& parameters)
    : m_eType(type), m_nChannelId(channelId), m_spParameters(parameters) {}

bool COrluneUserCommand::AddUser(std::uint16_t userId) {
    return m_setUsers.insert(userId).second;
}

bool COrluneUserCommand::RemoveUser(std::uint16_t userId) {
    m_setAdmitted.erase(userId);
    return m_setUsers.erase(userId) != 0;
}

bool COrluneUserCommand::FindUser(std::uint16_t userId) const {
    return m_setUsers.contains(userId);
}

void COrluneUserCommand::GetUsers(std::vector<std::uint16_t>& users) const {
    users.insert(users.end(), m_setUsers.begin(), m_setUsers.end());
}

std::uint32_t COrluneUserCommand::GetUsersCount() const {
    return static_cast<std::uint32_t>(m_setUsers.size());
}

void COrluneUserCommand::TakeUnadmittedUsers(std::vector<std::uint16_t>& users) {
    for (const std::uint16_t user : m_setUsers) {
        if (m_setAdmitted.insert(user).second) {
            users.push_back(user);
        }
    }
}

void COrluneUserCommand::GetAdmittedUsers(std::vector<std::uint16_t>& users) const {
    users.insert(users.end(), m_setAdmitted.begin(), m_setAdmitted.end());
}

bool COrluneUserCommand::AddConnectionNodeId(std::int64_t nodeId) {
    return m_setConnectionNodeIds.insert(nodeId).second;
}

bool COrluneUserCommand::RemoveConnectionNodeId(std::int64_t nodeId) {
    return m_setConnectionNodeIds.erase(nodeId) != 0;
}

void COrluneUserCommand::GetConnectionNodeIds(std::vector<std::int64_t>& nodeIds) const {
    nodeIds.insert(nodeIds.end(), m_setConnectionNodeIds.begin(), m_setConnectionNodeIds.end());
}

void COrluneUserCommand::SetParameters(const std::shared_ptr<COrluneMessageBase>& parameters) {
    m_spParameters = parameters;
}
