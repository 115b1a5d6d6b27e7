#include "OrluneStudentClassConnectorManager.h"

#include "OrluneConnectorInbox.h"
#include "OrluneEventConnectionState.h"
#include "OrluneEventLocal.h"
#include "OrluneEventMCSSendData.h"
#include "OrluneEventMemoryStorage.h"
#include "OrluneEventNetworkError.h"
#include "OrluneEventStudentDismissed.h"
#include "OrluneGuard.h"
#include "OrluneIndicationRelay.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMCSConnection.h"
#include "OrluneMCSDomain.h"
#include "OrluneMCSMessageRoles.h"
#include "OrluneMCSNodeController.h"
#include "OrluneMessageChannelJoinResponse.h"
#include "OrluneMessageCommandConfirm.h"
#include "OrluneMessageDemoStart.h"
#include "OrluneMessageDemoStop.h"
#include "OrluneMessageDomainDisconnect.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageShowcaseStart.h"
#include "OrluneMessageStudentData.h"
#include "OrluneMessageUserIdResponse.h"
#include "OrluneNetworkErrors.h"
#include "OrluneNetworkErrorSource.h"
#include "OrluneNetworkHelpers.h"
#include "OrluneNetworkStudentLimits.h"

namespace {

const std::string kConnectorManagerClassName = "COrluneStudentClassConnectorManager";

// How many dispatches of any connector this thread is inside.
thread_local unsigned t_nDispatchDepth = 0;

bool IsAnyOf(std::uint32_t value, std::initializer_list<std::uint32_t> values) {
    for (const auto candidate : values) {
        if (candidate == value) {
            return true;
        }
    }
    return false;
}

}  // namespace

COrluneStudentClassConnectorManager::COrluneStudentClassConnectorManager(
    const std::shared_ptr<IStudentDataRequest>& studentData)
    : m_wpStudentData(studentData) {
    ORLUNE_GUARDED_VOID([&] {
        m_spMessageQueue = std::make_shared<COrluneBaseQueue<COrluneMessageBase>>(
            [this](const MessagePtr& message) { ProcessMessageQueue(message); });
        m_spInbox = std::make_shared<COrluneConnectorInbox>(m_spMessageQueue);
        m_spMessageQueue->Start();
    });
    if (!m_spMessageQueue) {
        orlune::LogError("COrluneStudentClassConnectorManager - failed to create message queue.");
    }
}

COrluneStudentClassConnectorManager::~COrluneStudentClassConnectorManager() {
    // The queue thread ends first, so that nothing else touches the engines
    // while they stop here.
    if (m_spMessageQueue) {
        m_spMessageQueue->Stop(true);
    }
    ORLUNE_GUARDED_VOID([&] { DisconnectEngines(); });
    m_wpStudentData.reset();
    if (m_spIndicationRelay) {
        m_spIndicationRelay->Detach();
    }
}

// ---------------------------------------------------------------- controller's threads

bool COrluneStudentClassConnectorManager::ConnectClassroom(std::uint32_t teacherIp,
                                                           const orlune::q_string& classroomName) {
    // Taken at once, so that of two racing joins only one goes ahead.
    if (!m_ConnectionState.Change(orlune::eDisconnected, orlune::eConnecting)) {
        orlune::LogDebug("COrluneStudentClassConnectorManager::ConnectClassroom - current connection state is " +
                         m_ConnectionState.to_string());
        return false;
    }
    bool queued = false;
    ORLUNE_GUARDED_VOID([&] {
        auto request = COrluneMessageFactory::CreateMessageAs<COrluneEventMemoryStorage>(orlune::eEventMemoryStorage);
        if (!request) {
            orlune::LogError(
                "COrluneStudentClassConnectorManager::ConnectClassroom - could not create memory event message.");
            return;
        }
        request->WriteDWORD(teacherIp);
        request->WriteWstring(classroomName);
        if (!QueueConnectionState(orlune::eConnecting, request)) {
            orlune::LogError("COrluneStudentClassConnectorManager::ConnectClassroom - failed to queue message.");
            return;
        }
        queued = true;
    });
    if (!queued) {
        m_ConnectionState.Change(orlune::eConnecting, orlune::eDisconnected);
    }
    return queued;
}

bool COrluneStudentClassConnectorManager::DisconnectClassroom() {
    // A join under way is given up as well: left alone it could keep the
    // controller waiting in Disconnecting.
    if (!m_ConnectionState.Change(orlune::eConnected, orlune::eDisconnecting) &&
        !m_ConnectionState.Change(orlune::eConnecting, orlune::eDisconnecting)) {
        orlune::LogDebug("COrluneStudentClassConnectorManager::DisconnectClassroom - current connection state is " +
                         m_ConnectionState.to_string());
        return true;
    }
    const bool queued = ORLUNE_GUARDED(false, [&] { return QueueConnectionState(orlune::eDisconnecting, nullptr); });
    if (!queued) {
        // The queue has stopped for good, so its thread no longer touches
        // the connection.
        orlune::LogError("COrluneStudentClassConnectorManager::DisconnectClassroom - failed to queue message.");
        ORLUNE_GUARDED_VOID([&] { DisconnectMCSEngine(orlune::eMCSResultDisconnected); });
        return false;
    }
    return true;
}

bool COrluneStudentClassConnectorManager::SendData(const MessagePtr& message) {
    return ORLUNE_GUARDED(false, [&] {
        if (m_ConnectionState.Get() != orlune::eConnected) {
            orlune::LogDebug("COrluneStudentClassConnectorManager::SendData - current connection state is " +
                             m_ConnectionState.to_string());
            return false;
        }
        if (!message) {
            orlune::LogError("COrluneStudentClassConnectorManager::SendData - null message.");
            return false;
        }
        auto event = COrluneMessageFactory::CreateMessageAs<COrluneEventLocal>(orlune::eEventLocal);
        if (!event) {
            orlune::LogError("COrluneStudentClassConnectorManager::SendData - failed to create local event.");
            return false;
        }
        event->SetData(message);
        return QueueMessage(event);
    });
}

bool COrluneStudentClassConnectorManager::IsProtocolInitialized() const {
    return m_bProtocolInitialized.load();
}

bool COrluneStudentClassConnectorManager::OnIndicationEvent(const MessagePtr& message) {
    return QueueMessage(message);
}

bool COrluneStudentClassConnectorManager::OnGlobalEventReceived(const MessagePtr& message) {
    return QueueMessage(message);
}

bool COrluneStudentClassConnectorManager::QueueMessage(const MessagePtr& message) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_spMessageQueue || m_spMessageQueue->IsStopped()) {
            orlune::LogError(
                "COrluneStudentClassConnectorManager::QueueMessage - invalid message queue when processing " +
                (message ? message->GetMessageName() : std::string("nullptr")));
            return false;
        }
        return m_spMessageQueue->AddMessage(message);
    });
}

bool COrluneStudentClassConnectorManager::QueueConnectionState(orlune::ConnectionState state,
                                                               const MessagePtr& attached) {
    auto event = COrluneMessageFactory::CreateMessageAs<COrluneEventConnectionState>(orlune::eEventConnectionState);
    if (!event) {
        return false;
    }
    event->nState = static_cast<std::uint32_t>(state);
    event->SetData(attached);
    return QueueMessage(event);
}

orlune::DismissReason COrluneStudentClassConnectorManager::DecodeDismissReason(std::uint32_t code) {
    switch (code) {
        case orlune::eMCSResultDismissedUnassigned:
            return static_cast<orlune::DismissReason>(3);
        case orlune::eMCSResultDismissedReserved:
            return orlune::eDismissReserved;
        case orlune::eMCSResultDismissedTemporary:
            return orlune::eDismissTemporary;
        default:
            return orlune::eDismissGeneric;
    }
}

// ---------------------------------------------------------------- queue thread: joining and leaving

void COrluneStudentClassConnectorManager::ProcessMessageQueue(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        if (!message) {
            orlune::LogWarning("COrluneStudentClassConnectorManager::ProcessMessageQueue - message is null.");
            return;
        }
        bool handled = false;
        switch (message->GetMsgType()) {
            case orlune::eDomainConnectResponse:
                handled = OnIndicationProviderConnected();
                break;
            case orlune::eUserIdResponse:
                handled = OnIndicationAttachUserConfirm(message);
                break;
            case orlune::eChannelJoinResponse:
                handled = OnIndicationChannelJoinConfirm(message);
                break;
            case orlune::eDomainDisconnect:
                handled = OnIndicationProviderDisconnected(message);
                break;
            case orlune::eChannelAdmit:
                handled = OnIndicationChannelAdmit(message);
                break;
            case orlune::eEventMCSSendData:
                handled = OnIndicationSendData(message);
                break;
            default:
                handled = HandleMessage(message);
                break;
        }
        if (!handled && !IsTeacherLinkOpen()) {
            // Whatever it needed to send met the teacher's close of the link
            // (a class that stopped or changed); the close is heard on its
            // own.
            ORLUNE_LOG_LIMITED(orlune::eInfo, "COrluneStudentClassConnectorManager::ProcessMessageQueue - " +
                                                  message->GetMessageName() +
                                                  " came while no link to the teacher is open; dropped.");
        } else if (!handled) {
            ORLUNE_LOG_LIMITED(orlune::eError,
                               "COrluneStudentClassConnectorManager::ProcessMessageQueue - failed to process message " +
                                   message->GetMessageName());
        }
    });
}

bool COrluneStudentClassConnectorManager::HandleEventConnectionState(const MessagePtr& message, MessagePtr& forward) {
    auto event = std::dynamic_pointer_cast<COrluneEventConnectionState>(message);
    if (!event) {
        orlune::LogError("COrluneStudentClassConnectorManager::HandleEventConnectionState - message is null.");
        return false;
    }
    switch (event->nState) {
        case orlune::eConnecting:
            if (m_ConnectionState.Get() != orlune::eConnecting) {
                return true;  // given up before it began; the leave that follows reports it
            }
            if (!Initialize(event->m_spMessage) || !InitializeMCSProtocol()) {
                FailJoin();
                return false;
            }
            return true;
        case orlune::eConnected:
            if (!StartThumbnailEngine()) {
                // Connected without pictures is of no use to the teacher:
                // the join ends, and the controller hears so.
                FailJoin();
                return false;
            }
            forward = event;
            return true;
        case orlune::eDisconnected:
            forward = event;
            return true;
        case orlune::eDisconnecting:
            if (!m_spMCSNodeController || m_nMCSId == kNoMCSId) {
                return FailJoin();  // the join had not got as far as a user
            }
            if (!DisconnectMCSEngine(orlune::eMCSResultDisconnected)) {
                // No disconnect went out, so no close will follow it: the
                // connection ends here.
                Disconnect();
                return false;
            }
            return true;
        default:
            return true;
    }
}

bool COrluneStudentClassConnectorManager::Initialize(const MessagePtr& message) {
    const auto studentData = m_wpStudentData.lock();
    if (!studentData) {
        orlune::LogError("COrluneStudentClassConnectorManager::Initialize - student data interface not found.");
        return false;
    }
    if (!message) {
        orlune::LogError("COrluneStudentClassConnectorManager::Initialize - message is null.");
        return false;
    }
    auto request = std::dynamic_pointer_cast<COrluneEventMemoryStorage>(message);
    if (!request) {
        orlune::LogError("COrluneStudentClassConnectorManager::Initialize - expected memory event message.");
        return false;
    }
    if (!request->ReadDWORD(m_nTeacherIPAddress) || !request->ReadWstring(m_strClassroomName)) {
        orlune::LogError("COrluneStudentClassConnectorManager::Initialize - expected memory event message.");
        return false;
    }
    m_strMachineName = studentData->GetMachineName();
    m_nConnectorPort = studentData->GetConnectorPort();
    m_nThumbnailPort = studentData->GetThumbnailPort();
    m_nTimeout = static_cast<std::uint32_t>(orlune::limits::kClassroomSocketTimeout.count());
    return true;
}

bool COrluneStudentClassConnectorManager::InitializeMCSProtocol() {
    if (m_spMCSNodeController) {
        orlune::LogInfo(
            "COrluneStudentClassConnectorManager::InitializeMCSProtocol - MCS node controller already initialized.");
        return true;
    }
    auto relay = std::make_shared<COrluneIndicationRelay>(m_spInbox);
    auto node = std::make_shared<COrluneMCSNodeController>(relay, false);
    if (!node) {
        orlune::LogError(
            "COrluneStudentClassConnectorManager::InitializeMCSProtocol - can't create MCS node controller.");
        return false;
    }
    m_spIndicationRelay = relay;
    m_spMCSNodeController = node;
    m_bProtocolInitialized.store(true);
    if (!node->Initialize(m_nConnectorPort, m_nTimeout)) {
        orlune::LogError(
            "COrluneStudentClassConnectorManager::InitializeMCSProtocol - can't initialize MCS node controller.");
        return false;
    }
    if (!node->CreateDomain(m_nDomainId)) {
        orlune::LogError(
            "COrluneStudentClassConnectorManager::InitializeMCSProtocol - can't create MCS global domain.");
        return false;
    }
    return node->ConnectProvider(m_nDomainId, m_nTeacherIPAddress, m_nConnectorPort, m_nTimeout);
}

bool COrluneStudentClassConnectorManager::UninitializeMCSProtocol() {
    if (!m_spMCSNodeController) {
        orlune::LogInfo(
            "COrluneStudentClassConnectorManager::UninitializeMCSProtocol - MCS node controller already "
            "uninitialized.");
        return true;
    }
    if (m_spIndicationRelay) {
        m_spIndicationRelay->Detach();
        m_spIndicationRelay.reset();
    }
    const bool deleted = m_spMCSNodeController->DeleteDomain(m_nDomainId);
    const bool uninitialized = m_spMCSNodeController->Uninitialize();
    m_spMCSNodeController.reset();
    m_bProtocolInitialized.store(false);
    return deleted && uninitialized;
}

bool COrluneStudentClassConnectorManager::AttachMCSDomain() {
    if (!m_spMCSNodeController) {
        orlune::LogWarning(
            "COrluneStudentClassConnectorManager::AttachMCSDomain - MCS node controller isn't initialized.");
        return false;
    }
    return m_spMCSNodeController->AttachUser(m_nDomainId, m_spMCSNodeController->m_nNodeId.load());
}

bool COrluneStudentClassConnectorManager::DetachMCSDomain() {
    if (!m_spMCSNodeController) {
        orlune::LogWarning(
            "COrluneStudentClassConnectorManager::DetachMCSDomain - MCS node controller isn't initialized.");
        return false;
    }
    const std::int64_t node = m_spMCSNodeController->m_nNodeId.load();
    const bool indicated = m_spMCSNodeController->DetachUserIndication(m_nDomainId, m_nMCSId, node);
    const bool detached = m_spMCSNodeController->DetachUser(m_nDomainId, m_nMCSId);
    m_nMCSId = kNoMCSId;
    return indicated && detached;
}

bool COrluneStudentClassConnectorManager::OnIndicationProviderConnected() {
    return AttachMCSDomain();
}

bool COrluneStudentClassConnectorManager::OnIndicationAttachUserConfirm(const MessagePtr& message) {
    auto response = std::dynamic_pointer_cast<COrluneMessageUserIdResponse>(message);
    if (!response) {
        orlune::LogError("COrluneStudentClassConnectorManager::OnIndicationAttachUserConfirm - null message.");
        return false;
    }
    if (!m_spMCSNodeController ||
        !m_spMCSNodeController->GetIPAddress(m_nDomainId, {m_spMCSNodeController->m_nNodeId.load(), kNoMCSId},
                                             m_nLocalIPAddress)) {
        orlune::LogError(
            "COrluneStudentClassConnectorManager::OnIndicationAttachUserConfirm - can't get local IP address.");
        FailJoin();
        return false;
    }
    m_nMCSId = response->m_userId;
    const bool sent = SendStudentData();
    if (!m_ConnectionState.Change(orlune::eConnecting, orlune::eConnected)) {
        return sent;  // a leave came first; its event follows and ends the connection
    }
    auto connected = COrluneMessageFactory::CreateMessageAs<COrluneEventConnectionState>(orlune::eEventConnectionState);
    if (!connected) {
        return false;
    }
    connected->nState = orlune::eConnected;
    const bool routed = HandleMessage(connected);
    return sent && routed;
}

bool COrluneStudentClassConnectorManager::SendStudentData() {
    if (!m_spMCSNodeController) {
        orlune::LogWarning(
            "COrluneStudentClassConnectorManager::SendStudentData - MCS node controller isn't initialized.");
        return false;
    }
    const auto studentData = m_wpStudentData.lock();
    if (!studentData) {
        orlune::LogError("COrluneStudentClassConnectorManager::SendStudentData - student data interface not found.");
        return false;
    }
    auto identity = COrluneMessageFactory::CreateMessageAs<COrluneMessageStudentData>(orlune::eStudentData);
    if (!identity) {
        return false;
    }
    identity->m_strUsername = studentData->GetUsername();
    identity->m_strNickname = studentData->GetNickname();
    if (identity->m_strNickname.empty()) {
        identity->m_strNickname = identity->m_strUsername;
    }
    identity->m_strClassroomName = m_strClassroomName;
    identity->m_nMCSId = m_nMCSId;
    identity->m_strMachineName = m_strMachineName;
    identity->m_strMachineId = studentData->GetMachineId();
    identity->m_strOSName = studentData->GetOSName();
    identity->m_strAppVersion = studentData->GetAppVersion();
    identity->m_nAppBuild = studentData->GetAppBuild();
    identity->m_nAppType = static_cast<std::uint32_t>(studentData->GetAppType());
    std::uint64_t mac = 0;
    identity->m_nMACAddress = orlune::GetMACAddress(m_nLocalIPAddress, mac) ? mac : 0;
    const std::int64_t node = m_spMCSNodeController->m_nNodeId.load();
    return m_spMCSNodeController->SendDataRequest(m_nDomainId, {node, kNoMCSId}, node, m_nMCSId, kTeacherChannel,
                                                  identity);
}

bool COrluneStudentClassConnectorManager::OnIndicationProviderDisconnected(const MessagePtr& message) {
    auto disconnect = std::dynamic_pointer_cast<COrluneMessageDomainDisconnect>(message);
    if (!disconnect) {
        orlune::LogError("COrluneStudentClassConnectorManager::OnIndicationProviderDisconnected - null message.");
        return false;
    }
    const auto code = static_cast<std::uint32_t>(disconnect->m_nReason);
    auto dismissed =
        COrluneMessageFactory::CreateMessageAs<COrluneEventStudentDismissed>(orlune::eEventStudentDismissed);
    if (!dismissed) {
        return false;
    }
    dismissed->nReason = DecodeDismissReason(code);
    m_ConnectionState.Exchange(orlune::eDisconnecting);
    const bool routed = HandleMessage(dismissed);
    if (m_nMCSId == kNoMCSId) {
        // No user to leave with: the join ends here.
        return Disconnect() && routed;
    }
    if (!IsTeacherLinkOpen()) {
        // A teacher that stops its class closes every link right after its
        // disconnect; there is nobody left to answer.
        orlune::LogInfo(
            "COrluneStudentClassConnectorManager::OnIndicationProviderDisconnected - the teacher closed "
            "the connection already.");
        return Disconnect() && routed;
    }
    if (!DisconnectMCSEngine(static_cast<orlune::q_mcs_Result_Codes>(code))) {
        // No close will follow a disconnect that did not go out.
        const bool closed = !IsTeacherLinkOpen();
        const bool disconnected = Disconnect();
        // The teacher's close came between the look above and the send.
        return closed && disconnected && routed;
    }
    return routed;
}

bool COrluneStudentClassConnectorManager::IsTeacherLinkOpen() const {
    if (!m_spMCSNodeController) {
        return false;
    }
    std::shared_ptr<COrluneMCSDomain> domain;
    std::shared_ptr<COrluneMCSConnection> link;
    return m_spMCSNodeController->FindDomain(m_nDomainId, domain) && domain &&
           domain->GetConnection({m_spMCSNodeController->m_nNodeId.load(), kNoMCSId}, link) && link && link->IsOpen();
}

bool COrluneStudentClassConnectorManager::DisconnectMCSEngine(orlune::q_mcs_Result_Codes reason) {
    const std::uint16_t user = m_nMCSId;
    bool result = DetachMCSDomain();
    if (m_spMCSNodeController) {
        result = m_spMCSNodeController->DisconnectProvider(m_nDomainId, user, reason) && result;
    }
    return result;
}

bool COrluneStudentClassConnectorManager::Disconnect() {
    if (!m_spMCSNodeController) {
        // Nothing is connected: a late report of a connection already
        // ended changes nothing.
        return true;
    }
    DisconnectEngines();
    const bool uninitialized = UninitializeMCSProtocol();
    m_ConnectionState.Exchange(orlune::eDisconnected);
    auto disconnected =
        COrluneMessageFactory::CreateMessageAs<COrluneEventConnectionState>(orlune::eEventConnectionState);
    if (!disconnected) {
        return false;
    }
    disconnected->nState = orlune::eDisconnected;
    return HandleMessage(disconnected) && uninitialized;
}

bool COrluneStudentClassConnectorManager::FailJoin() {
    if (m_spMCSNodeController && m_nMCSId != kNoMCSId) {
        DisconnectMCSEngine(orlune::eMCSResultDisconnected);
    }
    DisconnectEngines();
    UninitializeMCSProtocol();
    m_ConnectionState.Exchange(orlune::eDisconnected);
    auto disconnected =
        COrluneMessageFactory::CreateMessageAs<COrluneEventConnectionState>(orlune::eEventConnectionState);
    if (!disconnected) {
        return false;
    }
    disconnected->nState = orlune::eDisconnected;
    return HandleMessage(disconnected);
}

// ---------------------------------------------------------------- queue thread: routing

bool COrluneStudentClassConnectorManager::HandleMessage(const MessagePtr& message) {
    if (!message) {
        return true;
    }
    MessagePtr forward;
    bool result = true;
    switch (message->GetMsgType()) {
        case orlune::eFrameRequest:
            result = HandleFrameRequest(message, forward);
            break;
        case orlune::eLiveViewStart:
            result = HandleLiveViewStart(message, forward);
            break;
        case orlune::eLiveViewStop:
            result = HandleLiveViewStop(message, forward);
            break;
        case orlune::eDemoStart:
            result = StartDemoEngine(message);
            forward = message;
            break;
        case orlune::eDemoStop:
            StopDemoEngine();
            forward = message;
            break;
        case orlune::eDemoSetPreferences:
            result = SetPreferencesDemoEngine(message);
            forward = message;
            break;
        case orlune::eShowcaseStart:
            return StartShowcaseEngine(message);
        case orlune::eShowcaseStop:
            return HandleShowcaseStop(message);
        case orlune::eRemoteControlStart:
            result = StartRemoteControlEngine(message);
            forward = message;
            break;
        case orlune::eRemoteControlStop:
            result = StopRemoteControlEngine();
            forward = message;
            break;
        case orlune::eRemoteControlHookCommand:
            return HandleInputEvent(message);
        case orlune::eEventGlobal:
            return HandleEventGlobal(message);
        case orlune::eEventLocal:
            return HandleEventLocal(message);
        case orlune::eEventNetworkError:
            result = HandleNetworkError(message, forward);
            break;
        case orlune::eEventConnectionState:
            result = HandleEventConnectionState(message, forward);
            break;
        default:
            forward = message;
            break;
    }
    if (result && forward) {
        result = DispatchMessage(forward) && result;
    }
    return result;
}

bool COrluneStudentClassConnectorManager::DispatchMessage(const MessagePtr& message, bool confirm) {
    return ORLUNE_GUARDED(false, [&] {
        if (!message) {
            return false;
        }
        // The sinks of one dispatch, counted as under way until it has let
        // go of them.
        struct DispatchScope {
            explicit DispatchScope(COrluneStudentClassConnectorManager& owner) : connector(owner) {
                std::lock_guard<std::mutex> lock(connector.m_dispatchLock);
                connector.Get(sinks);
                ++connector.m_nDispatching;
                ++t_nDispatchDepth;
            }
            ~DispatchScope() {
                sinks.clear();
                --t_nDispatchDepth;
                {
                    std::lock_guard<std::mutex> lock(connector.m_dispatchLock);
                    --connector.m_nDispatching;
                }
                connector.m_dispatchEnded.notify_all();
            }
            COrluneStudentClassConnectorManager& connector;
            std::vector<std::shared_ptr<IOrluneClassroomEvents>> sinks;
        };
        const DispatchScope dispatch(*this);
        bool taken = true;
        for (const auto& sink : dispatch.sinks) {
            taken = sink->OnClassroomMessageReceived(message) && taken;
        }
        // A command the controller did not take is not confirmed: the
        // teacher would count it as carried out.
        if (!taken || !confirm) {
            return taken;
        }
        return NotifyReadyState(message);
    });
}

void COrluneStudentClassConnectorManager::UnadviseAndWait(const std::shared_ptr<IOrluneClassroomEvents>& sink) {
    std::unique_lock<std::mutex> lock(m_dispatchLock);
    Unadvise(sink);
    if (t_nDispatchDepth == 0) {
        m_dispatchEnded.wait(lock, [this] { return m_nDispatching == 0; });
    }
}

bool COrluneStudentClassConnectorManager::NotifyReadyState(const MessagePtr& message) {
    if (!message) {
        return true;
    }
    const auto type = static_cast<std::uint32_t>(message->GetMsgType());
    switch (type) {
        case orlune::eBlankScreenText:
        case orlune::eBlankScreenImage:
        case orlune::eBlankScreenStop:
        case orlune::eWebFilterStart:
        case orlune::eWebFilterStop:
        case orlune::eRemoteControlStart:
            return SendDataCommandConfirm(kTeacherChannel, type);
        case orlune::eDemoStart: {
            const auto start = std::dynamic_pointer_cast<COrluneMessageDemoStart>(message);
            return !start || SendDataCommandConfirm(start->m_nSenderId, type);
        }
        case orlune::eDemoStop: {
            const auto stop = std::dynamic_pointer_cast<COrluneMessageDemoStop>(message);
            return !stop || SendDataCommandConfirm(stop->m_nChannelId, type);
        }
        case orlune::eShowcaseStart: {
            const auto start = std::dynamic_pointer_cast<COrluneMessageShowcaseStart>(message);
            if (!start || start->m_nSourceMCSId != m_nMCSId) {
                return true;
            }
            return SendDataCommandConfirm(start->m_nChannelId, type);
        }
        default:
            return true;
    }
}

bool COrluneStudentClassConnectorManager::SendDataCommandConfirm(std::uint16_t channel, std::uint32_t commandId) {
    if (!m_spMCSNodeController) {
        orlune::LogWarning(
            "COrluneStudentClassConnectorManager::SendDataCommandConfirm - MCS node controller isn't initialized.");
        return false;
    }
    auto confirm = COrluneMessageFactory::CreateMessageAs<COrluneMessageCommandConfirm>(orlune::eCommandConfirm);
    if (!confirm) {
        return false;
    }
    confirm->m_nCommandId = commandId;
    const std::int64_t node = m_spMCSNodeController->m_nNodeId.load();
    return m_spMCSNodeController->SendDataRequest(m_nDomainId, {node, kNoMCSId}, node, m_nMCSId, channel, confirm);
}

bool COrluneStudentClassConnectorManager::OnIndicationChannelJoinConfirm(const MessagePtr& message) {
    auto joined = std::dynamic_pointer_cast<COrluneMessageChannelJoinResponse>(message);
    if (!joined) {
        orlune::LogError("COrluneStudentClassConnectorManager::OnIndicationChannelJoinConfirm - null message.");
        return false;
    }
    if (joined->m_nResult != 0) {
        // A channel this student is not on: confirming it would tell the
        // teacher the opposite.
        ORLUNE_LOG_LIMITED(orlune::eWarning,
                           "COrluneStudentClassConnectorManager::OnIndicationChannelJoinConfirm - join of channel " +
                               std::to_string(joined->m_nChannelId) + " failed with result " +
                               std::to_string(joined->m_nResult) + "; not confirmed.");
        return true;
    }
    return SendDataCommandConfirm(joined->m_nChannelId, orlune::eChannelJoinResponse);
}

bool COrluneStudentClassConnectorManager::OnIndicationChannelAdmit(const MessagePtr& /*message*/) {
    return true;  // the MCS layer joins admitted channels itself
}

bool COrluneStudentClassConnectorManager::OnIndicationSendData(const MessagePtr& message) {
    auto data = std::dynamic_pointer_cast<COrluneEventMCSSendData>(message);
    if (!data) {
        orlune::LogError("COrluneStudentClassConnectorManager::OnIndicationSendData - null message.");
        return false;
    }
    if (!data->m_spDataMessage) {
        return true;
    }
    const auto type = data->m_spDataMessage->GetMsgType();
    if (type == orlune::eRemoteControlHookCommand || orlune::IsLocalEventType(type)) {
        // Input events come from the remote-control engine's input
        // connection alone; local events never travel.
        ORLUNE_LOG_LIMITED(orlune::eWarning,
                           "COrluneStudentClassConnectorManager::OnIndicationSendData - message of type " +
                               std::to_string(static_cast<std::uint32_t>(type)) +
                               " over the classroom connection dropped.");
        return true;
    }
    return HandleMessage(data->m_spDataMessage);
}

bool COrluneStudentClassConnectorManager::HandleInputEvent(const MessagePtr& message) {
    if (!m_spRemoteControlEngine) {
        orlune::LogWarning(
            "COrluneStudentClassConnectorManager::HandleInputEvent - input event without a remote control dropped.");
        return true;
    }
    return DispatchMessage(message);
}

bool COrluneStudentClassConnectorManager::HandleEventLocal(const MessagePtr& message) {
    auto event = std::dynamic_pointer_cast<COrluneEventLocal>(message);
    if (!event) {
        orlune::LogError("COrluneStudentClassConnectorManager::HandleEventLocal - message is null.");
        return false;
    }
    if (!m_spMCSNodeController) {
        return false;
    }
    const std::int64_t node = m_spMCSNodeController->m_nNodeId.load();
    return m_spMCSNodeController->SendDataRequest(m_nDomainId, {node, kNoMCSId}, node, m_nMCSId, kTeacherChannel,
                                                  event->m_spMessage);
}

bool COrluneStudentClassConnectorManager::HandleNetworkError(const MessagePtr& message, MessagePtr& forward) {
    auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(message);
    if (!error) {
        orlune::LogError("COrluneStudentClassConnectorManager::HandleNetworkError - message is null.");
        return false;
    }
    m_networkErrorLog.Info("COrluneStudentClassConnectorManager::HandleNetworkError from " +
                           error->GetErrorSourceDescription() + " and " + error->GetErrorCategoryDescription() +
                           " engine state [" + m_ConnectionState.to_string() + "] error [" +
                           error->m_strErrorDescription + "]");
    if (error->m_eErrorSource != orlune::eMCSConnection) {
        return true;  // a side engine's trouble ends nothing
    }
    // A teacher that has not taken a write for the link's whole time-out
    // has stopped reading: the link is closed under us as a broken one.
    const bool broken = orlune::IsLinkBroken(error->m_eErrorCategory);
    const bool timedOut = error->m_eErrorCategory == orlune::eReceiveTimedOut;
    if (!broken && !timedOut) {
        return true;
    }
    bool end = false;
    switch (m_ConnectionState.Get()) {
        case orlune::eConnected:
        case orlune::eConnecting:
            end = broken;
            break;
        case orlune::eDisconnecting:
            end = IsAnyOf(static_cast<std::uint32_t>(error->m_nErrorCode),
                          {orlune::eBrokenPipe, orlune::eConnectionAborted, orlune::eConnectionReset, orlune::eEOF,
                           orlune::eLocalConnectionAborted});
            if (!end) {
                return true;
            }
            break;
        default:
            return true;
    }
    if (end) {
        Disconnect();
    }
    error->m_eErrorSource = orlune::eClassConnectorEngine;
    forward = error;
    return true;
}
