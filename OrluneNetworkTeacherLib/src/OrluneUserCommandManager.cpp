#include "OrluneUserCommandManager.h"

#include <string>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneMCSProvider.h"
#include "OrluneMCSTypes.h"
#include "OrluneMessageBase.h"
#include "OrluneUserCommand.h"

namespace {

constexpr const char* kUserCommandManagerClass = "COrluneUserCommandManager::";

void LogUserCommandRefusal(const char* operation, const char* reason) {
    orlune::LogError(std::string(kUserCommandManagerClass) + operation + " - " + reason);
}

}  // namespace

bool COrluneUserCommandManager::Initialize(const std::shared_ptr<COrluneMCSProvider>& provider, std::uint32_t domainId,
                                           std::uint16_t ownUserId, std::int64_t ownNodeId) {
    return ORLUNE_GUARDED(false, [&] {
        if (m_wpProvider.lock()) {
            LogUserCommandRefusal("Initialize", "manager already initialized.");
            return false;
        }
        m_wpProvider = provider;
        m_nDomainId = domainId;
        m_nOwnUserId = ownUserId;
        m_nOwnNodeId = ownNodeId;
        return true;
    });
}

bool COrluneUserCommandManager::Uninitialize() {
    return ORLUNE_GUARDED(false, [&] {
        m_wpProvider.reset();
        m_nDomainId = 0;
        m_nOwnUserId = 0xFFFF;
        return true;
    });
}

bool COrluneUserCommandManager::InitCommand(orlune::FeatureType type, const UserIds& users,
                                            const std::shared_ptr<COrluneMessageBase>& parameters, bool replace) {
    return ORLUNE_GUARDED(false, [&] {
        CommandPtr command;
        if (FindCommand(type, command)) {
            if (replace) {
                command->SetParameters(parameters);
            }
        } else if (!CreateCommand(type, parameters, command)) {
            LogUserCommandRefusal("InitCommand", "failed to create command.");
            return false;
        }
        return AddUsers(command, users);
    });
}

bool COrluneUserCommandManager::FindCommand(orlune::FeatureType type, CommandPtr& command) const {
    return ORLUNE_GUARDED(false, [&] {
        command.reset();
        const auto found = m_mapCommands.find(type);
        if (found == m_mapCommands.end()) {
            return false;
        }
        command = found->second;
        return true;
    });
}

bool COrluneUserCommandManager::CreateCommand(orlune::FeatureType type,
                                              const std::shared_ptr<COrluneMessageBase>& parameters,
                                              CommandPtr& command) {
    return ORLUNE_GUARDED(false, [&] {
        const auto provider = m_wpProvider.lock();
        if (!provider) {
            LogUserCommandRefusal("CreateCommand", "invalid provider object.");
            return false;
        }
        std::uint16_t channelId = orlune::kMCSNoUserId;
        if (!provider->ChannelConvene(m_nDomainId, m_nOwnUserId, channelId)) {
            LogUserCommandRefusal("CreateCommand", "can't create private channel object.");
            return false;
        }
        auto created = std::make_shared<COrluneUserCommand>(type, channelId, parameters);
        m_mapCommands[type] = created;
        command = created;
        return true;
    });
}

bool COrluneUserCommandManager::AddUsers(const CommandPtr& command, const UserIds& users) {
    return ORLUNE_GUARDED(false, [&] {
        if (!command) {
            LogUserCommandRefusal("AddUsers", "invalid command object.");
            return false;
        }
        for (const std::uint16_t user : users) {
            command->AddUser(user);
        }
        return true;
    });
}

bool COrluneUserCommandManager::StartCommand(orlune::FeatureType type) {
    return ORLUNE_GUARDED(false, [&] {
        CommandPtr command;
        if (!FindCommand(type, command)) {
            orlune::LogWarning(std::string(kUserCommandManagerClass) + "StartCommand - command not initialized.");
            return false;
        }
        return AdmitUsers(command);
    });
}

bool COrluneUserCommandManager::AdmitUsers(const CommandPtr& command) {
    return ORLUNE_GUARDED(false, [&] {
        if (!command) {
            LogUserCommandRefusal("AdmitUsers", "invalid command object.");
            return false;
        }
        const auto provider = m_wpProvider.lock();
        if (!provider) {
            LogUserCommandRefusal("AdmitUsers", "invalid provider object.");
            return false;
        }
        UserIds fresh;
        command->TakeUnadmittedUsers(fresh);
        if (fresh.empty()) {
            return true;
        }
        return provider->AdmitUsers(m_nDomainId, m_nOwnUserId, command->m_nChannelId, fresh);
    });
}

bool COrluneUserCommandManager::StopCommand(orlune::FeatureType type, const UserIds& users,
                                            const std::shared_ptr<COrluneMessageBase>& stopMessage,
                                            std::uint32_t& remaining) {
    return ORLUNE_GUARDED(false, [&] {
        CommandPtr command;
        if (!FindCommand(type, command)) {
            orlune::LogWarning(std::string(kUserCommandManagerClass) + "StopCommand - command doesn't exist.");
            return false;
        }
        UserIds purified;
        PurifyUsers(command, users, purified);
        const bool sent = SendDataRequest(command, purified, stopMessage);
        const bool expelled = ExpelUsers(command, purified);
        const bool removed = RemoveUsers(command, purified);
        remaining = command->GetUsersCount();
        bool result = sent && expelled && removed;
        if (remaining == 0) {
            result = ForgetCommand(command) && result;
        }
        return result;
    });
}

void COrluneUserCommandManager::PurifyUsers(const CommandPtr& command, const UserIds& users, UserIds& purified) const {
    ORLUNE_GUARDED_VOID([&] {
        if (!command) {
            LogUserCommandRefusal("PurifyUsers", "invalid command object.");
            return;
        }
        for (const std::uint16_t user : users) {
            if (command->FindUser(user)) {
                purified.push_back(user);
            }
        }
    });
}

bool COrluneUserCommandManager::SendDataRequest(const CommandPtr& command, const UserIds& users,
                                                const std::shared_ptr<COrluneMessageBase>& message) {
    return ORLUNE_GUARDED(false, [&] {
        if (!command) {
            LogUserCommandRefusal("SendDataRequest", "invalid command object.");
            return false;
        }
        if (!message) {
            LogUserCommandRefusal("SendDataRequest", "invalid parameters object.");
            return false;
        }
        const auto provider = m_wpProvider.lock();
        if (!provider) {
            LogUserCommandRefusal("SendDataRequest", "invalid provider object.");
            return false;
        }
        bool result = true;
        for (const std::uint16_t user : users) {
            const orlune::_q_mcs_Connection target{0, user};
            result = provider->SendDataRequest(m_nDomainId, target, m_nOwnNodeId, m_nOwnUserId, command->m_nChannelId,
                                               message) &&
                     result;
        }
        return result;
    });
}

bool COrluneUserCommandManager::ExpelUsers(const CommandPtr& command, const UserIds& users) {
    return ORLUNE_GUARDED(false, [&] {
        if (!command) {
            LogUserCommandRefusal("ExpelUsers", "invalid command object.");
            return false;
        }
        const auto provider = m_wpProvider.lock();
        if (!provider) {
            LogUserCommandRefusal("ExpelUsers", "invalid provider object.");
            return false;
        }
        return provider->ExpelUsers(m_nDomainId, m_nOwnUserId, command->m_nChannelId, users);
    });
}

bool COrluneUserCommandManager::RemoveUsers(const CommandPtr& command, const UserIds& users) {
    return ORLUNE_GUARDED(false, [&] {
        if (!command) {
            LogUserCommandRefusal("RemoveUsers", "invalid command object.");
            return false;
        }
        for (const std::uint16_t user : users) {
            command->RemoveUser(user);
        }
        return true;
    });
}

bool COrluneUserCommandManager::ForgetCommand(const CommandPtr& command) {
    return ORLUNE_GUARDED(false, [&] {
        const auto provider = m_wpProvider.lock();
        if (!provider) {
            LogUserCommandRefusal("ForgetCommand", "invalid provider object.");
            return false;
        }
        if (!command) {
            LogUserCommandRefusal("ForgetCommand", "invalid command object.");
            return false;
        }
        if (!provider->ChannelDisband(m_nDomainId, command->m_nChannelId)) {
            LogUserCommandRefusal("ForgetCommand", "can't disband private channel object.");
            return false;
        }
        return EraseCommand(command->m_eType);
    });
}

bool COrluneUserCommandManager::StopCommand(orlune::FeatureType type,
                                            const std::shared_ptr<COrluneMessageBase>& stopMessage) {
    return ORLUNE_GUARDED(false, [&] {
        CommandPtr command;
        if (!FindCommand(type, command)) {
            orlune::LogWarning(std::string(kUserCommandManagerClass) + "StopCommand - command doesn't exist.");
            return false;
        }
        UserIds users;
        command->GetUsers(users);
        const bool sent = SendDataRequest(command, users, stopMessage);
        // Disbanded as well as erased: a channel left convened would hold its
        // id until the domain ends.
        const bool forgotten = ForgetCommand(command);
        return sent && forgotten;
    });
}

bool COrluneUserCommandManager::EraseCommand(orlune::FeatureType type) {
    return ORLUNE_GUARDED(false, [&] {
        if (m_mapCommands.erase(type) == 0) {
            LogUserCommandRefusal("EraseCommand", "can't find command.");
            return false;
        }
        return true;
    });
}

bool COrluneUserCommandManager::GetCommandUsers(orlune::FeatureType type, UserIds& users) const {
    return ORLUNE_GUARDED(false, [&] {
        CommandPtr command;
        if (!FindCommand(type, command)) {
            LogUserCommandRefusal("GetCommandUsers", "command doesn't exist.");
            return false;
        }
        command->GetUsers(users);
        return true;
    });
}

std::uint32_t COrluneUserCommandManager::GetCommandCount(orlune::FeatureType type) const {
    return ORLUNE_GUARDED(std::uint32_t{0}, [&]() -> std::uint32_t {
        CommandPtr command;
        if (!FindCommand(type, command)) {
            LogUserCommandRefusal("GetCommandCount", "command doesn't exist.");
            return 0;
        }
        return command->GetUsersCount();
    });
}

bool COrluneUserCommandManager::GetCommand(std::uint16_t channelId, CommandPtr& command) const {
    return ORLUNE_GUARDED(false, [&] {
        command.reset();
        for (const auto& entry : m_mapCommands) {
            if (entry.second->m_nChannelId == channelId) {
                command = entry.second;
                return true;
            }
        }
        return false;
    });
}

bool COrluneUserCommandManager::DropCommand(orlune::FeatureType type) {
    return ORLUNE_GUARDED(false, [&] {
        CommandPtr command;
        if (!FindCommand(type, command)) {
            return true;
        }
        UserIds users;
        command->GetUsers(users);
        const bool expelled = ExpelUsers(command, users);
        return ForgetCommand(command) && expelled;
    });
}

bool COrluneUserCommandManager::SendToAdmitted(orlune::FeatureType type,
                                               const std::shared_ptr<COrluneMessageBase>& message) {
    return ORLUNE_GUARDED(false, [&] {
        CommandPtr command;
        if (!FindCommand(type, command)) {
            orlune::LogWarning(std::string(kUserCommandManagerClass) + "SendToAdmitted - command doesn't exist.");
            return false;
        }
        UserIds admitted;
        command->GetAdmittedUsers(admitted);
        return SendDataRequest(command, admitted, message);
    });
}

bool COrluneUserCommandManager::RemoveUserFromCommands(std::uint16_t userId,
                                                       std::vector<orlune::FeatureType>& emptied) {
    return ORLUNE_GUARDED(false, [&] {
        bool result = true;
        std::vector<CommandPtr> empty;
        for (const auto& entry : m_mapCommands) {
            if (entry.second->RemoveUser(userId) && entry.second->GetUsersCount() == 0) {
                empty.push_back(entry.second);
            }
        }
        for (const auto& command : empty) {
            emptied.push_back(command->m_eType);
            result = ForgetCommand(command) && result;
        }
        return result;
    });
}
