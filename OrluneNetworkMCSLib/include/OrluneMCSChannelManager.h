#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "OrluneMCSChannel.h"

// The channel table of one domain. Hands out ids from fixed ranges (static
// 1-1000, user ids 1001-32767, dynamic 32768-65534 shared by private and
// assigned channels), always the lowest free one, and answers the admission
// questions the domain asks before it accepts channel data.
//
// One plain mutex guards the table and every channel in it; each public
// operation holds it for its whole run and the private helpers never lock.
class COrluneMCSChannelManager {
public:
    COrluneMCSChannelManager();
    virtual ~COrluneMCSChannelManager();

    COrluneMCSChannelManager(const COrluneMCSChannelManager&) = delete;
    COrluneMCSChannelManager& operator=(const COrluneMCSChannelManager&) = delete;

    // Each allocates the lowest free id of its range and writes it to the
    // out argument only on success.
    bool CreateUserChannel(std::uint16_t& userId);
    bool CreateStaticChannel(std::uint16_t& channelId);
    bool CreateAssignedChannel(std::uint16_t& channelId);
    bool CreatePrivateChannel(std::uint16_t& channelId, std::uint16_t managerId);

    // Finds the channel, or creates a private one under exactly this id, then
    // sets its manager and admits the users.
    bool ChannelAdmit(std::uint16_t channelId, std::uint16_t managerId, const std::vector<std::uint16_t>& userIds);
    bool ChannelAdmit(std::uint16_t channelId, std::uint16_t managerId, std::uint16_t userId);
    // Expels the users; the channel goes when nobody admitted is left.
    bool ChannelExpel(std::uint16_t channelId, const std::vector<std::uint16_t>& userIds);
    // False, without a log line, for an id not in the table. Removing a
    // user id (the user left) also drops that user from every channel's
    // announced and admitted users, whether or not the table held a channel
    // of that id, since the id is handed out again to the next node.
    bool RemoveChannel(std::uint16_t channelId);
    // Drops the user from every channel's announced and admitted users: at
    // the top its id is handed out again to the next node, which must not
    // inherit what the departed user was told or allowed.
    void ForgetUser(std::uint16_t userId);

    // At the top, before an admission goes out: the users may join the
    // private channel from now on. A private id missing from the table is
    // taken as a private channel of the manager; any other channel is
    // refused (ERROR).
    bool AnnounceAdmission(std::uint16_t channelId, std::uint16_t managerId, const std::vector<std::uint16_t>& userIds);
    // At the top, before an expulsion goes out: the users may no longer
    // join. Users that joined stay admitted until the channel goes. False,
    // without a log line, for a channel the table does not hold.
    bool WithdrawAdmission(std::uint16_t channelId, const std::vector<std::uint16_t>& userIds);
    // At the top: admits the user to the private channel when an admission
    // was announced to it; otherwise false and nothing changes. The
    // channel's manager stays as it is.
    bool JoinAnnounced(std::uint16_t channelId, std::uint16_t userId);

    // A known channel that is not private admits anybody.
    bool IsUserAdmitted(std::uint16_t channelId, std::uint16_t userId);
    // The channel exists and is private.
    bool IsChannelAdmitted(std::uint16_t channelId);
    // 1001 <= id <= 32767, from the number alone.
    static bool IsUserIdChannel(std::uint16_t id);
    // 1 <= id <= 1000, from the number alone.
    static bool IsStaticChannel(std::uint16_t id);
    // 32768 <= id <= 65534, private and assigned channels, from the number
    // alone.
    static bool IsDynamicChannel(std::uint16_t id);

private:
    std::uint16_t GenerateUserId();
    std::uint16_t GenerateStaticChannelId();
    std::uint16_t GenerateChannelId();
    std::uint16_t GenerateId(std::uint16_t first, std::uint16_t last) const;
    bool CreateNewChannel(COrluneMCSChannel::ChannelType type, std::uint16_t managerId, std::uint16_t generated,
                          const char* creatorFailure, std::uint16_t& channelId);
    bool CreateChannel(std::uint16_t channelId, COrluneMCSChannel::ChannelType type, std::uint16_t managerId);
    bool AddChannel(const std::shared_ptr<COrluneMCSChannel>& channel);
    bool FindChannel(std::uint16_t channelId, std::shared_ptr<COrluneMCSChannel>& channel) const;
    bool EraseChannel(std::uint16_t channelId);
    // ForgetUser under the lock.
    void ForgetUserLocked(std::uint16_t userId);

    std::mutex m_mutexChannels;
    std::map<std::uint16_t, std::shared_ptr<COrluneMCSChannel>> m_mapChannels;
};
