#pragma once

#include <cstdint>
#include <set>
#include <vector>

// One channel of a domain's channel table. It has no lock of its own: the
// channel manager touches it only under the manager's lock and never hands
// it out.
class COrluneMCSChannel {
public:
    enum ChannelType : std::int32_t {
        eStaticChannel = 0,
        eUserIdChannel = 1,
        // Has a manager (its owner's user id) and a set of admitted users.
        ePrivateChannel = 2,
        eAssignedChannel = 3,
    };

    COrluneMCSChannel(std::uint16_t channelId, ChannelType type);

    std::uint16_t GetChannelId() const { return m_nChannelId; }
    ChannelType GetChannelType() const { return m_eChannelType; }
    // 0xFFFF when the channel has no manager.
    std::uint16_t GetManagerId() const { return m_nManagerId; }

    // Only a private channel has a manager; other types refuse (ERROR).
    bool SetManagerId(std::uint16_t managerId);
    // Adds every listed user; duplicates and users already admitted are
    // ignored. Does not look at the channel type.
    bool AdmitUsers(const std::vector<std::uint16_t>& userIds);
    // Removes every listed user; users that are not admitted are ignored.
    bool ExpelUsers(const std::vector<std::uint16_t>& userIds);
    bool IsUserAdmitted(std::uint16_t userId) const;
    bool HasAdmittedUsers() const { return !m_setAdmittedUsers.empty(); }

    // The users the top told that they are admitted: only they may join. A
    // separate set, because a user told so is not admitted before it joins.
    bool AnnounceUsers(const std::vector<std::uint16_t>& userIds);
    void WithdrawUsers(const std::vector<std::uint16_t>& userIds);
    bool IsUserAnnounced(std::uint16_t userId) const { return m_setAnnouncedUsers.count(userId) != 0; }

private:
    const std::uint16_t m_nChannelId;
    const ChannelType m_eChannelType;
    std::uint16_t m_nManagerId;
    std::set<std::uint16_t> m_setAdmittedUsers;
    std::set<std::uint16_t> m_setAnnouncedUsers;
};
