#include "OrluneTeacherClassConnectorManager.h"

#include <string>

#include "IOrluneEntityInfo.h"
#include "OrluneBaseSocket.h"
#include "OrluneConnectorEngineSink.h"
#include "OrluneConnectorLocked.h"
#include "OrluneConnectorLinkAddress.h"
#include "OrluneConnectorLog.h"
#include "OrluneEventConnectionState.h"
#include "OrluneLogger.h"
#include "OrluneMCSNodeController.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageShowcaseStart.h"
#include "OrluneSocketFactory.h"
#include "OrluneThumbnailReceiverEngine.h"
#include "OrluneUserCommand.h"
#include "OrluneUserCommandManager.h"

using orlune::connector::kClass;
using orlune::connector::LogRefusal;

namespace {

std::shared_ptr<COrluneMessageBase> ConnectionState(orlune::ConnectionState state) {
    auto event = std::dynamic_pointer_cast<COrluneEventConnectionState>(
        COrluneMessageFactory::CreateMessage(orlune::eEventConnectionState));
    if (event) {
        event->nState = state;
    }
    return event;
}

}  // namespace

COrluneTeacherClassConnectorManager::COrluneTeacherClassConnectorManager(
    const std::shared_ptr<ITeacherDataRequest>& provider, const COrluneMCSNodeController::Limits& limits)
    : m_wpTeacherData(provider),
      m_spWakeOnLANSocket(COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eUDPConnection)),
      m_limits(limits) {}

COrluneTeacherClassConnectorManager::~COrluneTeacherClassConnectorManager() = default;

orlune::q_mcs_Result_Codes COrluneTeacherClassConnectorManager::GetDismissCode(orlune::DismissReason reason) {
    switch (reason) {
        case orlune::eDismissPermanent:
            return orlune::eMCSResultDismissedPermanent;
        case orlune::eDismissReserved:
            return orlune::eMCSResultDismissedReserved;
        case orlune::eDismissTemporary:
            return orlune::eMCSResultDismissedTemporary;
        default:
            return orlune::eMCSResultDisconnected;
    }
}

COrluneMCSNodeController::Limits COrluneTeacherClassConnectorManager::DefaultLimits() {
    COrluneMCSNodeController::Limits limits;
    limits.m_identityDeadline = orlune::limits::kIdentityDeadline;
    return limits;
}

std::int64_t COrluneTeacherClassConnectorManager::GetNodeId() const {
    std::lock_guard<std::recursive_mutex> lock(m_recursiveMutex);
    return m_spNodeController ? m_spNodeController->m_nNodeId.load() : 0;
}

// ------------------------------------------------------------ engine sinks

std::shared_ptr<COrluneConnectorEngineSink> COrluneTeacherClassConnectorManager::MakeEngineSink() {
    return std::make_shared<COrluneConnectorEngineSink>(shared_from_this());
}

void COrluneTeacherClassConnectorManager::RetireEngine(std::function<bool()> stop,
                                                       std::shared_ptr<COrluneConnectorEngineSink> sink) {
    if (sink) {
        sink->Retire();
    }
    m_vecPendingStops.push_back(std::move(stop));
}

bool COrluneTeacherClassConnectorManager::OnEngineEvent(const COrluneConnectorEngineSink& sink,
                                                        const MessagePtr& message) {
    return Locked([&] {
        // Checked again under the mutex: the engine may have been taken out
        // while this event waited for it.
        if (sink.IsRetired()) {
            return false;
        }
        if (!message) {
            orlune::LogWarning(std::string(kClass) + "OnGlobalEventReceived - message is null.");
            return false;
        }
        return HandleMessage(message);
    });
}

// ------------------------------------------------------- set-up, tear-down

bool COrluneTeacherClassConnectorManager::Connect() {
    return Locked([&] {
        if (!Initialize()) {
            LogRefusal("Connect", "cannot initialize network data.");
            return false;
        }
        if (!InitializeMCSProtocol()) {
            // Said where it failed.
            orlune::LogInfo(std::string(kClass) + "Connect - no MCS protocol; the classroom does not start.");
            return false;
        }
        StartThumbnailEngine();
        return HandleMessage(ConnectionState(orlune::eConnected));
    });
}

bool COrluneTeacherClassConnectorManager::Initialize() {
    const auto data = m_wpTeacherData.lock();
    if (!data) {
        LogRefusal("Initialize", "teacher data interface not found.");
        return false;
    }
    m_nThumbnailInterval = data->GetThumbnailInterval();
    m_nConnectorPort = data->GetConnectorPort();
    m_nThumbnailPort = data->GetThumbnailPort();
    m_nDemoPort = data->GetDemoPort();
    m_nSocketTimeout = static_cast<std::uint32_t>(orlune::limits::kClassroomLinkTimeout.count());
    return true;
}

bool COrluneTeacherClassConnectorManager::InitializeMCSProtocol() {
    if (m_spNodeController) {
        orlune::LogInfo(std::string(kClass) + "InitializeMCSProtocol - MCS node controller already initialized.");
        return true;
    }
    m_spNodeController = std::make_shared<COrluneMCSNodeController>(
        std::static_pointer_cast<IOrluneMCSIndicationEvents>(shared_from_this()), true, m_limits);
    if (!m_spNodeController->Initialize(m_nConnectorPort, m_nSocketTimeout)) {
        // Its listener said why (a port another program holds).
        orlune::LogInfo(std::string(kClass) +
                        "InitializeMCSProtocol - the MCS node controller cannot listen; the classroom does not start.");
        // Whatever listener it made must not outlive it.
        m_spNodeController->Uninitialize();
        m_spNodeController.reset();
        return false;
    }
    m_nDomainId = kDomainId;
    if (!m_spNodeController->CreateDomain(m_nDomainId)) {
        LogRefusal("InitializeMCSProtocol", "can't create MCS global domain.");
        m_nDomainId = 0;
        UninitializeMCSProtocol();
        return false;
    }
    if (!m_spNodeController->AttachUser(m_nDomainId, m_nTeacherUserId)) {
        LogRefusal("InitializeMCSProtocol", "can't attach teacher.");
        UninitializeMCSProtocol();
        return false;
    }
    m_spUserCommandManager = std::make_shared<COrluneUserCommandManager>();
    if (!m_spUserCommandManager->Initialize(m_spNodeController, m_nDomainId, m_nTeacherUserId,
                                            m_spNodeController->m_nNodeId)) {
        LogRefusal("InitializeMCSProtocol", "can't initialize user command manager.");
        UninitializeMCSProtocol();
        return false;
    }
    return true;
}

bool COrluneTeacherClassConnectorManager::UninitializeMCSProtocol() {
    if (!m_spNodeController) {
        orlune::LogInfo(std::string(kClass) + "UninitializeMCSProtocol - MCS node controller already uninitialized.");
        return true;
    }
    bool result = true;
    if (m_spUserCommandManager) {
        result = m_spUserCommandManager->Uninitialize();
    }
    m_spUserCommandManager.reset();
    if (m_nDomainId != 0) {
        if (m_nTeacherUserId != 0xFFFF) {
            result = m_spNodeController->DetachUser(m_nDomainId, m_nTeacherUserId) && result;
            m_nTeacherUserId = 0xFFFF;
        }
        result = m_spNodeController->DeleteDomain(m_nDomainId) && result;
    }
    result = m_spNodeController->Uninitialize() && result;
    m_spNodeController.reset();
    return result;
}

bool COrluneTeacherClassConnectorManager::StartThumbnailEngine() {
    if (m_spThumbnailEngine) {
        return false;
    }
    auto engine =
        std::make_shared<COrluneThumbnailReceiverEngine>(m_nTeacherUserId, m_nThumbnailPort, m_nThumbnailInterval);
    auto sink = MakeEngineSink();
    engine->Advise(sink);
    engine->SetSocketTimeout(m_nSocketTimeout);
    // Held weakly: the engine's network threads may still ask while the
    // domain is being torn down.
    engine->SetClaimCheck([node = std::weak_ptr<COrluneMCSNodeController>(m_spNodeController), domain = m_nDomainId](
                              std::uint16_t mcsId, std::uint32_t address) {
        const auto held = node.lock();
        return held && orlune::connector::IsLinkAddress(*held, domain, mcsId, address);
    });
    {
        std::lock_guard<std::mutex> lock(m_thumbnailLock);
        m_spThumbnailEngine = engine;
    }
    m_spThumbnailSink = sink;
    if (!engine->Start()) {
        LogRefusal("StartThumbnailEngine", "cannot start.");
        return false;
    }
    return true;
}

bool COrluneTeacherClassConnectorManager::Disconnect(bool silently) {
    // DomainDisconnects the controller just sent (the classroom stops by
    // dismissing everyone) would be dropped with their links: let them out
    // first, without holding the mutex the network threads report through.
    std::shared_ptr<COrluneMCSNodeController> controller;
    {
        std::lock_guard<std::recursive_mutex> lock(m_recursiveMutex);
        controller = m_spNodeController;
    }
    if (controller && !controller->WaitForDisconnectsWritten(orlune::limits::kDisconnectDrain)) {
        orlune::LogWarning(std::string(kClass) + "Disconnect - disconnects still unwritten, links closed anyway.");
    }
    return Locked([&] {
        const bool thumbnails = StopThumbnailEngine();
        const bool demo = StopDemoEngine();
        const bool showcase = StopReceivingShowcase();
        const bool mcs = UninitializeMCSProtocol();
        bool result = thumbnails && demo && showcase && mcs;
        if (!silently) {
            result = HandleMessage(ConnectionState(orlune::eDisconnected)) && result;
        }
        return result;
    });
}

bool COrluneTeacherClassConnectorManager::StopThumbnailEngine() {
    std::shared_ptr<COrluneThumbnailReceiverEngine> engine;
    {
        std::lock_guard<std::mutex> lock(m_thumbnailLock);
        engine.swap(m_spThumbnailEngine);
    }
    if (!engine) {
        return true;
    }
    RetireEngine(
        [engine] {
            if (!engine->Stop()) {
                LogRefusal("StopThumbnailEngine", "cannot stop.");
                return false;
            }
            return true;
        },
        std::move(m_spThumbnailSink));
    m_spThumbnailSink.reset();
    return true;
}

// ---------------------------------------------------------------- students

bool COrluneTeacherClassConnectorManager::Dismiss(std::uint16_t mcsUserId, orlune::DismissReason reason) {
    return Locked([&] {
        const bool engines = StopEnginesForStudent(mcsUserId);
        const bool commands = RemoveUserFromCommands(mcsUserId);
        if (!m_spNodeController) {
            LogRefusal("Dismiss", "invalid node controller.");
            return false;
        }
        const bool sent = m_spNodeController->DisconnectProvider(m_nDomainId, mcsUserId, GetDismissCode(reason));
        return engines && commands && sent;
    });
}

bool COrluneTeacherClassConnectorManager::StopEnginesForStudent(std::uint16_t mcsUserId) {
    bool result = true;
    if (m_spThumbnailEngine && !m_spThumbnailEngine->Stop(mcsUserId)) {
        orlune::LogError(std::string(kClass) + "StopEnginesForStudent - cannot stop thumbnail engine for user id." +
                         std::to_string(mcsUserId));
        result = false;
    }
    if (m_spUserCommandManager) {
        std::shared_ptr<COrluneUserCommand> showcase;
        if (m_spUserCommandManager->FindCommand(orlune::eFeatureShowcase, showcase)) {
            const auto start = std::dynamic_pointer_cast<COrluneMessageShowcaseStart>(showcase->m_spParameters);
            if (start && start->m_nSourceMCSId == mcsUserId) {
                StopShowcaseCommand();
            }
        }
    }
    return result;
}

bool COrluneTeacherClassConnectorManager::RemoveUserFromCommands(std::uint16_t mcsUserId) {
    if (!m_spUserCommandManager) {
        return true;
    }
    std::vector<orlune::FeatureType> emptied;
    bool result = m_spUserCommandManager->RemoveUserFromCommands(mcsUserId, emptied);
    for (const orlune::FeatureType type : emptied) {
        // An emptied feature keeps no engine of its own running either.
        if (type == orlune::eFeatureDemo) {
            result = StopDemoEngine() && result;
        } else if (type == orlune::eFeatureShowcase) {
            result = StopReceivingShowcase() && result;
        }
    }
    return result;
}

bool COrluneTeacherClassConnectorManager::StopShowcaseCommand() {
    if (!m_spUserCommandManager) {
        LogRefusal("StopShowcaseCommand", "command manager not initialized.");
        return false;
    }
    const auto stop = COrluneMessageFactory::CreateMessage(orlune::eShowcaseStop);
    if (!stop) {
        LogRefusal("StopShowcaseCommand", "can't create stop demo message.");
        return false;
    }
    const bool stopped = m_spUserCommandManager->StopCommand(orlune::eFeatureShowcase, stop);
    return StopReceivingShowcase() && stopped;
}

bool COrluneTeacherClassConnectorManager::SendData(Users users, const MessagePtr& message) {
    return Locked([&] {
        if (!m_spNodeController) {
            LogRefusal("SendDataRequest", "invalid node controller.");
            return false;
        }
        if (!message) {
            LogRefusal("SendDataRequest", "null message.");
            return false;
        }
        std::vector<std::uint16_t> ids;
        GetUsersId(users, ids);
        bool result = true;
        const std::int64_t node = m_spNodeController->m_nNodeId;
        for (const std::uint16_t id : ids) {
            const orlune::_q_mcs_Connection target{0, id};
            result =
                m_spNodeController->SendDataRequest(m_nDomainId, target, node, m_nTeacherUserId, id, message) && result;
        }
        return result;
    });
}

void COrluneTeacherClassConnectorManager::GetUsersId(const Users& users, std::vector<std::uint16_t>& ids) {
    for (const auto& user : users) {
        if (!user) {
            LogRefusal("GetUsersId", "invalid user object in the list.");
            continue;
        }
        const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(user);
        if (!info) {
            LogRefusal("GetUsersId", "can't get info object.");
            continue;
        }
        ids.push_back(info->GetMCSId());
    }
}

// ----------------------------------------------------------------- routing

bool COrluneTeacherClassConnectorManager::HandleMessage(const MessagePtr& message) {
    if (!message) {
        return true;
    }
    bool handled = true;
    MessagePtr out;
    switch (message->GetMsgType()) {
        case orlune::eCommandConfirm:
            handled = HandleCommandConfirm(message, out);
            break;
        case orlune::eEventGlobal:
            handled = HandleEventGlobal(message, out);
            break;
        case orlune::eEventNetworkError:
            handled = HandleNetworkError(message, out);
            break;
        case orlune::eEventStudentLeave:
            handled = HandleStudentLeave(message, out);
            break;
        default:
            out = message;
            break;
    }
    const bool dispatched = DispatchClassroomMessage(out);
    return handled && dispatched;
}
