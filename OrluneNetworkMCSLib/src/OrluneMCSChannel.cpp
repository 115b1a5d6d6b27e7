#include "OrluneMCSChannel.h"

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneMCSTypes.h"

COrluneMCSChannel::COrluneMCSChannel(std::uint16_t channelId, ChannelType type)
    : m_nChannelId(channelId), m_eChannelType(type), m_nManagerId(orlune::kMCSNoUserId) {}

bool COrluneMCSChannel::SetManagerId(std::uint16_t managerId) {
    return ORLUNE_GUARDED(false, [&] {
        if (m_eChannelType != ePrivateChannel) {
            orlune::LogError("COrluneMCSChannel::SetManagerId failed. Not a private channel");
            return false;
        }
        m_nManagerId = managerId;
        return true;
    });
}

bool COrluneMCSChannel::AdmitUsers(const std::vector<std::uint16_t>& userIds) {
    return ORLUNE_GUARDED(false, [&] {
        m_setAdmittedUsers.insert(userIds.begin(), userIds.end());
        return true;
    });
}

bool COrluneMCSChannel::ExpelUsers(const std::vector<std::uint16_t>& userIds) {
    for (const std::uint16_t userId : userIds) {
        m_setAdmittedUsers.erase(userId);
    }
    return true;
}

bool COrluneMCSChannel::IsUserAdmitted(std::uint16_t userId) const {
    return m_setAdmittedUsers.count(userId) != 0;
}

bool COrluneMCSChannel::AnnounceUsers(const std::vector<std::uint16_t>& userIds) {
    return ORLUNE_GUARDED(false, [&] {
        m_setAnnouncedUsers.insert(userIds.begin(), userIds.end());
        return true;
    });
}

void COrluneMCSChannel::WithdrawUsers(const std::vector<std::uint16_t>& userIds) {
    for (const std::uint16_t userId : userIds) {
        m_setAnnouncedUsers.erase(userId);
    }
}
