#include "OrluneMCSChannelManager.h"

#include <string>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneMCSTypes.h"

COrluneMCSChannelManager::COrluneMCSChannelManager() = default;

COrluneMCSChannelManager::~COrluneMCSChannelManager() = default;

bool COrluneMCSChannelManager::CreateUserChannel(std::uint16_t& userId) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexChannels);
        return CreateNewChannel(COrluneMCSChannel::eUserIdChannel, orlune::kMCSNoUserId, GenerateUserId(),
                                "COrluneMCSChannelManager::CreateUserChannel - invalid channel id.", userId);
    });
}

bool COrluneMCSChannelManager::CreateStaticChannel(std::uint16_t& channelId) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexChannels);
        return CreateNewChannel(COrluneMCSChannel::eStaticChannel, orlune::kMCSNoUserId, GenerateStaticChannelId(),
                                "COrluneMCSChannelManager::CreateStaticChannel - invalid channel id.", channelId);
    });
}

bool COrluneMCSChannelManager::CreateAssignedChannel(std::uint16_t& channelId) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexChannels);
        return CreateNewChannel(COrluneMCSChannel::eAssignedChannel, orlune::kMCSNoUserId, GenerateChannelId(),
                                "COrluneMCSChannelManager::CreateAssignedChannel - invalid channel id.", channelId);
    });
}

bool COrluneMCSChannelManager::CreatePrivateChannel(std::uint16_t& channelId, std::uint16_t managerId) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexChannels);
        return CreateNewChannel(COrluneMCSChannel::ePrivateChannel, managerId, GenerateChannelId(),
                                "COrluneMCSChannelManager::CreatePrivateChannel - invalid channel id.", channelId);
    });
}

bool COrluneMCSChannelManager::ChannelAdmit(std::uint16_t channelId, std::uint16_t managerId,
                                            const std::vector<std::uint16_t>& userIds) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexChannels);
        std::shared_ptr<COrluneMCSChannel> channel;
        if (!FindChannel(channelId, channel)) {
            // The id comes from the channel's owner and is taken as it is,
            // whatever range it lies in.
            CreateChannel(channelId, COrluneMCSChannel::ePrivateChannel, managerId);
            if (!FindChannel(channelId, channel)) {
                orlune::LogError(
                    "COrluneMCSChannelManager::ChannelAdmit failed. Cannot find or create channel with id " +
                    std::to_string(channelId));
                return false;
            }
        }
        // Both always run: every admission names the manager afresh.
        const bool managerSet = channel->SetManagerId(managerId);
        const bool usersAdmitted = channel->AdmitUsers(userIds);
        if (managerSet && usersAdmitted) {
            return true;
        }
        orlune::LogError("COrluneMCSChannelManager::ChannelAdmit failed to admit users for channel with id " +
                         std::to_string(channelId));
        return false;
    });
}

bool COrluneMCSChannelManager::ChannelAdmit(std::uint16_t channelId, std::uint16_t managerId, std::uint16_t userId) {
    return ORLUNE_GUARDED(false,
                          [&] { return ChannelAdmit(channelId, managerId, std::vector<std::uint16_t>{userId}); });
}

bool COrluneMCSChannelManager::ChannelExpel(std::uint16_t channelId, const std::vector<std::uint16_t>& userIds) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexChannels);
        std::shared_ptr<COrluneMCSChannel> channel;
        if (!FindChannel(channelId, channel)) {
            orlune::LogError("COrluneMCSChannelManager::ChannelExpel failed. Channel " + std::to_string(channelId) +
                             " not found");
            return false;
        }
        bool result = channel->ExpelUsers(userIds);
        // Only the set counts, not the type: a channel nobody is admitted to
        // goes.
        if (!channel->HasAdmittedUsers()) {
            result = EraseChannel(channelId) && result;
        }
        return result;
    });
}

bool COrluneMCSChannelManager::RemoveChannel(std::uint16_t channelId) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexChannels);
        const bool erased = EraseChannel(channelId);
        // The user is gone and its id is free for the next node, also when
        // no channel of the id was ever made for it.
        ForgetUserLocked(channelId);
        return erased;
    });
}

void COrluneMCSChannelManager::ForgetUser(std::uint16_t userId) {
    ORLUNE_GUARDED_VOID([&] {
        std::lock_guard<std::mutex> lock(m_mutexChannels);
        ForgetUserLocked(userId);
    });
}

void COrluneMCSChannelManager::ForgetUserLocked(std::uint16_t userId) {
    if (!IsUserIdChannel(userId)) {
        return;
    }
    // What it was told or allowed must not pass to whoever gets the id next.
    const std::vector<std::uint16_t> departed{userId};
    for (auto& [id, channel] : m_mapChannels) {
        channel->WithdrawUsers(departed);
        channel->ExpelUsers(departed);
    }
}

bool COrluneMCSChannelManager::IsUserAdmitted(std::uint16_t channelId, std::uint16_t userId) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexChannels);
        std::shared_ptr<COrluneMCSChannel> channel;
        if (!FindChannel(channelId, channel)) {
            return false;
        }
        if (channel->GetChannelType() != COrluneMCSChannel::ePrivateChannel) {
            return true;
        }
        return channel->IsUserAdmitted(userId);
    });
}

bool COrluneMCSChannelManager::IsChannelAdmitted(std::uint16_t channelId) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexChannels);
        std::shared_ptr<COrluneMCSChannel> channel;
        return FindChannel(channelId, channel) && channel->GetChannelType() == COrluneMCSChannel::ePrivateChannel;
    });
}

bool COrluneMCSChannelManager::AnnounceAdmission(std::uint16_t channelId, std::uint16_t managerId,
                                                 const std::vector<std::uint16_t>& userIds) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexChannels);
        std::shared_ptr<COrluneMCSChannel> channel;
        if (!FindChannel(channelId, channel) && IsDynamicChannel(channelId)) {
            CreateChannel(channelId, COrluneMCSChannel::ePrivateChannel, managerId);
            FindChannel(channelId, channel);
        }
        if (!channel || channel->GetChannelType() != COrluneMCSChannel::ePrivateChannel) {
            orlune::LogError("COrluneMCSChannelManager::AnnounceAdmission failed. Channel " +
                             std::to_string(channelId) + " is not a private channel");
            return false;
        }
        return channel->AnnounceUsers(userIds);
    });
}

bool COrluneMCSChannelManager::WithdrawAdmission(std::uint16_t channelId, const std::vector<std::uint16_t>& userIds) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexChannels);
        std::shared_ptr<COrluneMCSChannel> channel;
        if (!FindChannel(channelId, channel)) {
            return false;
        }
        channel->WithdrawUsers(userIds);
        return true;
    });
}

bool COrluneMCSChannelManager::JoinAnnounced(std::uint16_t channelId, std::uint16_t userId) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexChannels);
        std::shared_ptr<COrluneMCSChannel> channel;
        if (!FindChannel(channelId, channel) || channel->GetChannelType() != COrluneMCSChannel::ePrivateChannel ||
            !channel->IsUserAnnounced(userId)) {
            return false;
        }
        return channel->AdmitUsers({userId});
    });
}

bool COrluneMCSChannelManager::IsUserIdChannel(std::uint16_t id) {
    return id >= orlune::kMCSFirstUserId && id <= orlune::kMCSLastUserId;
}

bool COrluneMCSChannelManager::IsStaticChannel(std::uint16_t id) {
    return id >= orlune::kMCSFirstStaticChannelId && id <= orlune::kMCSLastStaticChannelId;
}

bool COrluneMCSChannelManager::IsDynamicChannel(std::uint16_t id) {
    return id >= orlune::kMCSFirstDynamicChannelId && id <= orlune::kMCSLastDynamicChannelId;
}

std::uint16_t COrluneMCSChannelManager::GenerateUserId() {
    const std::uint16_t id = GenerateId(orlune::kMCSFirstUserId, orlune::kMCSLastUserId);
    if (id == orlune::kMCSNoId) {
        orlune::LogError("COrluneMCSChannelManager::GenerateUserId - cannot generate channel id.");
    }
    return id;
}

std::uint16_t COrluneMCSChannelManager::GenerateStaticChannelId() {
    const std::uint16_t id = GenerateId(orlune::kMCSFirstStaticChannelId, orlune::kMCSLastStaticChannelId);
    if (id == orlune::kMCSNoId) {
        orlune::LogError("COrluneMCSChannelManager::GenerateStaticChannelId - cannot generate channel id.");
    }
    return id;
}

std::uint16_t COrluneMCSChannelManager::GenerateChannelId() {
    const std::uint16_t id = GenerateId(orlune::kMCSFirstDynamicChannelId, orlune::kMCSLastDynamicChannelId);
    if (id == orlune::kMCSNoId) {
        orlune::LogError("COrluneMCSChannelManager::GenerateChannelId - cannot generate channel id.");
    }
    return id;
}

std::uint16_t COrluneMCSChannelManager::GenerateId(std::uint16_t first, std::uint16_t last) const {
    // The lowest id of the range under which no channel of any type is
    // stored: walk the table's ordered keys from the bottom of the range
    // until the first gap.
    std::uint32_t candidate = first;
    for (auto it = m_mapChannels.lower_bound(first); it != m_mapChannels.end() && it->first == candidate; ++it) {
        ++candidate;
    }
    return candidate <= last ? static_cast<std::uint16_t>(candidate) : orlune::kMCSNoId;
}

bool COrluneMCSChannelManager::CreateNewChannel(COrluneMCSChannel::ChannelType type, std::uint16_t managerId,
                                                std::uint16_t generated, const char* creatorFailure,
                                                std::uint16_t& channelId) {
    if (generated == orlune::kMCSNoId) {
        orlune::LogError(creatorFailure);
        return false;
    }
    if (!CreateChannel(generated, type, managerId)) {
        return false;
    }
    channelId = generated;
    return true;
}

bool COrluneMCSChannelManager::CreateChannel(std::uint16_t channelId, COrluneMCSChannel::ChannelType type,
                                             std::uint16_t managerId) {
    auto channel = std::make_shared<COrluneMCSChannel>(channelId, type);
    if (!channel) {
        orlune::LogError("COrluneMCSChannelManager::CreateChannel - cannot create channel object.");
        return false;
    }
    if (managerId != orlune::kMCSNoUserId) {
        // A type without manager is still added; SetManagerId logs why.
        channel->SetManagerId(managerId);
    }
    return AddChannel(channel);
}

bool COrluneMCSChannelManager::AddChannel(const std::shared_ptr<COrluneMCSChannel>& channel) {
    const std::uint16_t channelId = channel->GetChannelId();
    std::shared_ptr<COrluneMCSChannel> existing;
    if (FindChannel(channelId, existing)) {
        orlune::LogError("COrluneMCSChannelManager::AddChannel failed. Channel with id" + std::to_string(channelId) +
                         "already exists.");
        return false;
    }
    return m_mapChannels.emplace(channelId, channel).second;
}

bool COrluneMCSChannelManager::FindChannel(std::uint16_t channelId, std::shared_ptr<COrluneMCSChannel>& channel) const {
    const auto it = m_mapChannels.find(channelId);
    if (it == m_mapChannels.end()) {
        return false;
    }
    channel = it->second;
    return true;
}

bool COrluneMCSChannelManager::EraseChannel(std::uint16_t channelId) {
    return m_mapChannels.erase(channelId) != 0;
}
