#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "OrluneFeatureType.h"

class COrluneMCSProvider;
class COrluneMessageBase;
class COrluneUserCommand;

// The user commands of one classroom run: at most one private MCS channel
// per feature type, convened by the teacher's own user, with the students
// admitted to it; every MCS step of a command's life goes through the
// provider, held weakly and locked for each operation.
//
// A student is admitted to a command's channel once: a later start of the
// same command admits only the students added since, so nobody already in
// the feature joins and confirms again.
//
// No lock of its own: the classroom connector calls it only under its mutex.
// Every operation logs its refusals and returns false (0, nothing) for them.
class COrluneUserCommandManager {
public:
    using UserIds = std::vector<std::uint16_t>;
    using CommandPtr = std::shared_ptr<COrluneUserCommand>;

    COrluneUserCommandManager() = default;

    // Refused while a live provider is held.
    bool Initialize(const std::shared_ptr<COrluneMCSProvider>& provider, std::uint32_t domainId,
                    std::uint16_t ownUserId, std::int64_t ownNodeId);
    // Forgets provider and domain; the commands stay.
    bool Uninitialize();

    // Finds or creates the command of the type and adds the users; an
    // existing command takes the parameters only when replace is set.
    bool InitCommand(orlune::FeatureType type, const UserIds& users,
                     const std::shared_ptr<COrluneMessageBase>& parameters, bool replace);
    bool FindCommand(orlune::FeatureType type, CommandPtr& command) const;
    bool CreateCommand(orlune::FeatureType type, const std::shared_ptr<COrluneMessageBase>& parameters,
                       CommandPtr& command);
    bool AddUsers(const CommandPtr& command, const UserIds& users);
    // Admits the command's students that have not been admitted yet.
    bool StartCommand(orlune::FeatureType type);
    bool AdmitUsers(const CommandPtr& command);
    // The stop for some students: the stop message to those the command
    // holds, then their expel and removal; a command left without students
    // is forgotten. remaining is written only when the command exists.
    bool StopCommand(orlune::FeatureType type, const UserIds& users,
                     const std::shared_ptr<COrluneMessageBase>& stopMessage, std::uint32_t& remaining);
    void PurifyUsers(const CommandPtr& command, const UserIds& users, UserIds& purified) const;
    bool SendDataRequest(const CommandPtr& command, const UserIds& users,
                         const std::shared_ptr<COrluneMessageBase>& message);
    bool ExpelUsers(const CommandPtr& command, const UserIds& users);
    bool RemoveUsers(const CommandPtr& command, const UserIds& users);
    // Disbands the channel and erases the command.
    bool ForgetCommand(const CommandPtr& command);
    // The stop of the whole command: the stop message to every student, then
    // the command is forgotten (its channel disbanded).
    bool StopCommand(orlune::FeatureType type, const std::shared_ptr<COrluneMessageBase>& stopMessage);
    bool EraseCommand(orlune::FeatureType type);
    bool GetCommandUsers(orlune::FeatureType type, UserIds& users) const;
    std::uint32_t GetCommandCount(orlune::FeatureType type) const;
    // The command that owns the channel.
    bool GetCommand(std::uint16_t channelId, CommandPtr& command) const;

    // Ends a command without a stop message: its students are expelled and
    // the command is forgotten; true when there was none.
    bool DropCommand(orlune::FeatureType type);
    // The message to the command's students admitted so far.
    bool SendToAdmitted(orlune::FeatureType type, const std::shared_ptr<COrluneMessageBase>& message);
    // A student that left the classroom leaves every command, silently;
    // each command it empties is forgotten and its type appended to emptied.
    bool RemoveUserFromCommands(std::uint16_t userId, std::vector<orlune::FeatureType>& emptied);

private:
    std::weak_ptr<COrluneMCSProvider> m_wpProvider;
    std::uint32_t m_nDomainId = 0;
    std::uint16_t m_nOwnUserId = 0xFFFF;
    std::int64_t m_nOwnNodeId = 0;
    std::map<orlune::FeatureType, CommandPtr> m_mapCommands;
};
