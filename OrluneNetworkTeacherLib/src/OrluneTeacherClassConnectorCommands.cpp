// The connector's feature commands: start and stop by feature type, the
// display-option change of a running demo, Wake-on-LAN and the thumbnail
// size.

#include <string>

#include "IOrluneEntityInfo.h"
#include "OrluneBaseSocket.h"
#include "OrluneConnectorLocked.h"
#include "OrluneConnectorLog.h"
#include "OrluneLogger.h"
#include "OrluneMemStorage.h"
#include "OrluneMessageDemoSetPreferences.h"
#include "OrluneMessageDemoStart.h"
#include "OrluneMessageFactory.h"
#include "OrluneSocketFactory.h"
#include "OrluneTeacherClassConnectorManager.h"
#include "OrluneThumbnailReceiverEngine.h"
#include "OrluneUserCommand.h"
#include "OrluneUserCommandManager.h"

using orlune::connector::kClass;
using orlune::connector::LogRefusal;

namespace {

constexpr std::size_t kMagicPrefix = 6;
constexpr std::size_t kMacRepeats = 16;
constexpr std::size_t kMacBytes = 6;

// The stop message each feature type sends to its students; none for the
// types that have nothing to stop.
orlune::MessageType StopMessageType(orlune::FeatureType type) {
    switch (type) {
        case orlune::eFeatureDemo:
            return orlune::eDemoStop;
        case orlune::eFeatureBlankScreen:
            return orlune::eBlankScreenStop;
        case orlune::eFeatureBlockWeb:
            return orlune::eWebFilterStop;
        case orlune::eFeatureLiveView:
            return orlune::eLiveViewStop;
        default:
            return orlune::eUnknownMessage;
    }
}

}  // namespace

std::vector<std::uint8_t> COrluneTeacherClassConnectorManager::MakeWakeOnLANPacket(std::uint64_t mac) {
    std::vector<std::uint8_t> packet(kMagicPrefix, 0xFF);
    packet.reserve(kMagicPrefix + kMacRepeats * kMacBytes);
    for (std::size_t repeat = 0; repeat < kMacRepeats; ++repeat) {
        for (std::size_t octet = 0; octet < kMacBytes; ++octet) {
            packet.push_back(static_cast<std::uint8_t>(mac >> (8 * octet)));
        }
    }
    return packet;
}

bool COrluneTeacherClassConnectorManager::StartCommand(orlune::FeatureType type, const Users& users,
                                                       const MessagePtr& message) {
    return Locked([&] {
        switch (type) {
            case orlune::eFeatureDemo:
                return HandleStartDemoCommand(users, message);
            case orlune::eFeatureWakeOnLAN:
                return HandleStartWakeOnLANCommand(users);
            default:
                return HandleStartCommand(type, users, message);
        }
    });
}

bool COrluneTeacherClassConnectorManager::HandleStartWakeOnLANCommand(const Users& users) {
    // A socket of its own for every command: the previous one may still be
    // closing on the network threads, and would refuse to open again.
    m_spWakeOnLANSocket = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eUDPConnection);
    if (!m_spWakeOnLANSocket || !m_spWakeOnLANSocket->Connect(0, kWakeOnLANPort)) {
        orlune::LogWarning(std::string(kClass) + "HandleStartWakeOnLANCommand - failed to initialize socket.");
        return false;
    }
    // Each packet is sent before the answer is given, so that the answer
    // says whether it left on at least one network, not whether it was
    // queued.
    bool sent = true;
    for (const auto& user : users) {
        const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(user);
        if (!info) {
            orlune::LogWarning(std::string(kClass) + "HandleStartWakeOnLANCommand - can't get info object.");
            continue;
        }
        const std::vector<std::uint8_t> packet = MakeWakeOnLANPacket(info->GetMACAddress());
        auto storage = std::make_shared<COrluneMemStorage>();
        if (!storage->WriteBytes(packet.data(), static_cast<std::uint32_t>(packet.size())) ||
            !m_spWakeOnLANSocket->SendSync(storage)) {
            orlune::LogWarning(std::string(kClass) + "HandleStartWakeOnLANCommand - packet not sent.");
            sent = false;
        }
    }
    return m_spWakeOnLANSocket->Close() && sent;
}

bool COrluneTeacherClassConnectorManager::HandleStartCommand(orlune::FeatureType type, const Users& users,
                                                             const MessagePtr& message) {
    if (!m_spUserCommandManager) {
        LogRefusal("HandleStartCommand", "command manager not initialized.");
        return false;
    }
    std::vector<std::uint16_t> ids;
    GetUsersId(users, ids);
    // A control command is one-shot: each start is a new order for its own
    // students only, never again for those of an earlier one.
    if (type == orlune::eFeatureControl && !m_spUserCommandManager->DropCommand(type)) {
        return false;
    }
    if (!m_spUserCommandManager->InitCommand(type, ids, message, true)) {
        return false;
    }
    return m_spUserCommandManager->StartCommand(type);
}

bool COrluneTeacherClassConnectorManager::HandleDemoPreferences(const std::vector<std::uint16_t>& ids,
                                                                const MessagePtr& message) {
    const auto preferences = std::dynamic_pointer_cast<COrluneMessageDemoSetPreferences>(message);
    std::shared_ptr<COrluneUserCommand> command;
    if (!preferences || !m_spUserCommandManager->FindCommand(orlune::eFeatureDemo, command)) {
        return false;
    }
    // The demo start stays what a student joins with, now with the new
    // option; those already in the demo are told the change itself.
    if (const auto start = std::dynamic_pointer_cast<COrluneMessageDemoStart>(command->m_spParameters)) {
        auto updated = std::make_shared<COrluneMessageDemoStart>(*start);
        updated->m_nDisplayOption = preferences->m_nDisplayOption;
        command->SetParameters(updated);
    }
    const bool told = m_spUserCommandManager->SendToAdmitted(orlune::eFeatureDemo, message);
    const bool added = m_spUserCommandManager->InitCommand(orlune::eFeatureDemo, ids, command->m_spParameters, false);
    return added && m_spUserCommandManager->StartCommand(orlune::eFeatureDemo) && told;
}

bool COrluneTeacherClassConnectorManager::StopCommand(orlune::FeatureType type, const Users& users) {
    return Locked([&] {
        std::vector<std::uint16_t> ids;
        GetUsersId(users, ids);
        if (type == orlune::eFeatureShowcase) {
            return StopShowcaseCommand();
        }
        const orlune::MessageType stopType = StopMessageType(type);
        if (stopType == orlune::eUnknownMessage) {
            return true;
        }
        return StopUserCommand(type, COrluneMessageFactory::CreateMessage(stopType), ids);
    });
}

bool COrluneTeacherClassConnectorManager::StopUserCommand(orlune::FeatureType type, const MessagePtr& stopMessage,
                                                          const std::vector<std::uint16_t>& userIds) {
    if (userIds.empty()) {
        orlune::LogInfo(std::string(kClass) + "StopUserCommand - stop command called with an empty vector ids.");
        return true;
    }
    if (!stopMessage) {
        LogRefusal("StopUserCommand", "null stop message.");
        return false;
    }
    if (!m_spUserCommandManager) {
        LogRefusal("StopUserCommand", "command manager not initialized.");
        return false;
    }
    std::uint32_t remaining = 0;
    bool result = m_spUserCommandManager->StopCommand(type, userIds, stopMessage, remaining);
    if (type == orlune::eFeatureDemo && remaining == 0) {
        result = StopDemoEngine() && result;
    }
    return result;
}

bool COrluneTeacherClassConnectorManager::SetThumbnailSize(int width, int height) {
    return ORLUNE_GUARDED(false, [&] {
        if (width < 0 || height < 0) {
            LogRefusal("SetThumbnailSize", "negative thumbnail size refused.");
            return false;
        }
        std::shared_ptr<COrluneThumbnailReceiverEngine> engine;
        {
            std::lock_guard<std::mutex> lock(m_thumbnailLock);
            engine = m_spThumbnailEngine;
        }
        if (!engine) {
            LogRefusal("SetThumbnailSize", "no thumbnail engine.");
            return false;
        }
        engine->SetSize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
        return true;
    });
}
