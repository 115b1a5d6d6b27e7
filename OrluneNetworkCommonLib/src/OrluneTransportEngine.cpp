#include "OrluneTransportEngine.h"

#include <algorithm>
#include <optional>

#include "OrluneBaseSocket.h"
#include "OrluneEventLocal.h"
#include "OrluneFileLimit.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageHandShake.h"
#include "OrluneNetworkConverter.h"
#include "OrluneSocketFactory.h"
#include "OrluneTransportObject.h"

COrluneTransportEngine::COrluneTransportEngine(std::uint16_t ownMcsId) : COrluneTransportEngine(ownMcsId, Limits{}) {}

COrluneTransportEngine::COrluneTransportEngine(std::uint16_t ownMcsId, const Limits& limits)
    : COrluneBaseQueue<COrluneMessageBase>(
          [this](const std::shared_ptr<COrluneMessageBase>& message) { ProcessMessage(message); }),
      m_nOwnMCSId(ownMcsId),
      m_unadmitted(UnadmittedLimits(limits)),
      m_nUnadmittedTotal(limits.m_nUnadmittedTotal),
      m_admissionDeadline(limits.m_admissionDeadline) {}

COrluneAdmissionGate::Limits COrluneTransportEngine::UnadmittedLimits(const Limits& limits) {
    COrluneAdmissionGate::Limits gate;
    gate.m_nTotal = limits.m_nUnadmittedTotal != 0 ? limits.m_nUnadmittedTotal : orlune::limits::kUnadmittedTotal;
    gate.m_nPerAddress = limits.m_nUnadmittedPerAddress;
    gate.m_grace = limits.m_admissionGrace;
    return gate;
}

COrluneAddressTally COrluneTransportEngine::MakeUnadmittedTally() {
    return COrluneAdmissionGate::MakeTally(UnadmittedLimits(Limits{}));
}

COrluneTransportEngine::~COrluneTransportEngine() {
    ShutdownQueue();
}

void COrluneTransportEngine::ShutdownQueue() {
    COrluneBaseQueue<COrluneMessageBase>::Stop(true);
}

// ---------------------------------------------------------------- sinks

void COrluneTransportEngine::Advise(const std::shared_ptr<IOrluneGlobalEvents>& sink) {
    std::lock_guard<std::recursive_mutex> lock(m_engineLock);
    m_sinks.Advise(sink);
}

void COrluneTransportEngine::Unadvise(const std::shared_ptr<IOrluneGlobalEvents>& sink) {
    std::lock_guard<std::recursive_mutex> lock(m_engineLock);
    m_sinks.Unadvise(sink);
}

bool COrluneTransportEngine::DispatchGlobalEvent(const std::shared_ptr<COrluneMessageBase>& message) {
    return ORLUNE_GUARDED(false, [&] {
        if (!message) {
            return false;
        }
        std::vector<std::shared_ptr<IOrluneGlobalEvents>> sinks;
        m_sinks.Get(sinks);
        bool result = true;
        for (const auto& sink : sinks) {
            result = sink->OnGlobalEventReceived(message) && result;
        }
        return result;
    });
}

void COrluneTransportEngine::DispatchWhileRunning(const std::shared_ptr<COrluneMessageBase>& message) {
    const auto state = m_eConnectionState.load();
    if (state == orlune::eDisconnecting || state == orlune::eDisconnected) {
        return;
    }
    DispatchGlobalEvent(message);
}

std::shared_ptr<COrluneEventNetworkError> COrluneTransportEngine::TagNetworkError(
    const std::shared_ptr<COrluneMessageBase>& event, orlune::NetworkErrorSource source) {
    auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(event);
    if (error) {
        error->m_eErrorSource = source;
    }
    return error;
}

// ---------------------------------------------------------------- queue

void COrluneTransportEngine::StartMessageQueue() {
    COrluneBaseQueue<COrluneMessageBase>::Start();
}

void COrluneTransportEngine::WaitMessageQueue() {
    JoinWorker();
}

void COrluneTransportEngine::ProcessMessage(const std::shared_ptr<COrluneMessageBase>& message) {
    ORLUNE_GUARDED_VOID([&] { OnProcessMessage(message); });
}

// ---------------------------------------------------------------- lifecycle

bool COrluneTransportEngine::StartEngine(const std::string& className) {
    const auto state = m_eConnectionState.load();
    if (state != orlune::eDisconnected) {
        orlune::LogDebug(className + "::Start - current state is " + to_string());
        return true;
    }
    return ORLUNE_GUARDED(false, [&] {
        bool started = false;
        ORLUNE_GUARDED_VOID([&] {
            auto event = COrluneMessageFactory::CreateMessage(orlune::eEventLocal);
            if (!event) {
                orlune::LogError(className + "::Start - could not create event message.");
                return;
            }
            m_eConnectionState.exchange(orlune::eConnecting);
            if (!AddMessage(event)) {
                orlune::LogError(className + "::Start - failed to queue message.");
                m_eConnectionState.exchange(orlune::eDisconnected);
                return;
            }
            StartMessageQueue();
            started = true;
        });
        if (!started && m_eConnectionState.load() == orlune::eConnecting) {
            m_eConnectionState.exchange(orlune::eDisconnected);
        }
        return started;
    });
}

bool COrluneTransportEngine::StopEngine(const std::string& className) {
    // A stop while the start is still pending stops as well: the start event
    // then finds Disconnecting and tears down instead.
    auto state = m_eConnectionState.load();
    while (state == orlune::eConnected || state == orlune::eConnecting) {
        if (m_eConnectionState.compare_exchange_weak(state, orlune::eDisconnecting)) {
            break;
        }
    }
    if (state != orlune::eConnected && state != orlune::eConnecting) {
        orlune::LogDebug(className + "::Stop - current state is " + to_string());
        return true;
    }
    bool stopped = false;
    ORLUNE_GUARDED_VOID([&] {
        OnStopRequested();
        auto event = COrluneMessageFactory::CreateMessage(orlune::eEventLocal);
        if (!event) {
            orlune::LogError(className + "::Stop - could not create event message.");
            return;
        }
        if (!AddMessage(event)) {
            // The worker took the pending start after the state turned
            // Disconnecting and tore down instead, which stops the queue:
            // that teardown was this stop.
            WaitMessageQueue();
            if (m_eConnectionState.load() == orlune::eDisconnected) {
                stopped = true;
                return;
            }
            orlune::LogError(className + "::Stop - failed to queue message.");
            return;
        }
        WaitMessageQueue();
        stopped = true;
    });
    if (!stopped) {
        // The worker will not run the teardown: stop it, then tear down here.
        ShutdownQueue();
        ORLUNE_GUARDED_VOID([&] { InternalStop(); });
    }
    return stopped;
}

void COrluneTransportEngine::ProcessConnectionState() {
    switch (m_eConnectionState.load()) {
        case orlune::eConnecting:
            InternalStart();
            break;
        case orlune::eDisconnecting:
            InternalStop();
            break;
        default:
            break;
    }
}

bool COrluneTransportEngine::MarkConnected() {
    auto expected = orlune::eConnecting;
    return m_eConnectionState.compare_exchange_strong(expected, orlune::eConnected);
}

void COrluneTransportEngine::MarkStartFailed() {
    auto expected = orlune::eConnecting;
    m_eConnectionState.compare_exchange_strong(expected, orlune::eDisconnected);
}

// ---------------------------------------------------------------- channel

bool COrluneTransportEngine::StartSendDataEngine(std::uint16_t port, bool startQueue) {
    return ORLUNE_GUARDED(false, [&] {
        {
            std::lock_guard<std::recursive_mutex> lock(m_engineLock);
            if (IsSendEngineStarted()) {
                orlune::LogWarning("COrluneTransportEngine::StartSendDataEngine - engine already connected");
                return false;
            }
            if (startQueue) {
                StartMessageQueue();
            }
            m_bAccepting.store(true);
        }
        // The listener is started without the engine lock: it calls OnAccept
        // under its own lock, and OnAccept takes the engine lock.
        return StartListening(GetInterfaceAcceptorEvents(), port, GetSocketTimeout());
    });
}

bool COrluneTransportEngine::IsSendEngineStarted() const {
    auto& list = const_cast<ObjectList&>(m_sendList);
    std::lock_guard<std::mutex> lock(list.m_lock);
    if (list.m_objects.empty()) {
        return false;
    }
    return std::all_of(list.m_objects.begin(), list.m_objects.end(),
                       [](const auto& object) { return object->HasSocket(); });
}

bool COrluneTransportEngine::StopSendDataEngine(bool join) {
    return ORLUNE_GUARDED(false, [&] {
        COrluneBaseQueue<COrluneMessageBase>::Stop(join);
        // The listener is stopped without the engine lock: it calls OnAccept
        // under its own lock, and OnAccept takes the engine lock.
        m_bAccepting.store(false);
        bool result = true;
        if (IsListeningActive()) {
            result = StopListening();
        }
        std::lock_guard<std::recursive_mutex> lock(m_engineLock);
        return FlushTransportObjects(orlune::eTransportObjectSend) && result;
    });
}

bool COrluneTransportEngine::StartReceiveDataEngine(std::uint32_t ip, std::uint16_t port, bool startQueue,
                                                    std::uint16_t mcsId) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_engineLock);
        if (startQueue) {
            StartMessageQueue();
        }
        auto socket = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eTCPConnection);
        if (!socket) {
            orlune::LogError("COrluneTransportEngine::StartReceiveDataEngine - failed to create socket.");
            return false;
        }
        socket->SetTimeout(GetSocketTimeout());
        auto object = std::make_shared<COrluneTransportObject>(GetInterfaceTransportEvents(), socket);
        object->SetMCSId(mcsId);
        if (!socket->AdviseListener(object)) {
            orlune::LogError(
                "COrluneTransportEngine::StartReceiveDataEngine - could not link socket with transport object.");
            return false;
        }
        if (!AddTransportObject(orlune::eTransportObjectReceive, object)) {
            orlune::LogError(
                "COrluneTransportEngine::StartReceiveDataEngine - could not add transport object to internal "
                "container.");
            return false;
        }
        if (!socket->Connect(ip, port)) {
            orlune::LogError("COrluneTransportEngine::StartReceiveDataEngine - could not connect.");
            return false;
        }
        return true;
    });
}

bool COrluneTransportEngine::StopReceiveDataEngine(bool join) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_engineLock);
        COrluneBaseQueue<COrluneMessageBase>::Stop(join);
        return FlushTransportObjects(orlune::eTransportObjectReceive);
    });
}

void COrluneTransportEngine::OnAccept(const std::shared_ptr<COrluneBaseSocket>& socket) {
    ORLUNE_GUARDED_VOID([&] {
        std::lock_guard<std::recursive_mutex> lock(m_engineLock);
        if (!socket) {
            orlune::LogError("COrluneTransportEngine::OnAccept - NULL socket object.");
            return;
        }
        if (!m_bAccepting.load()) {
            // The engine is stopping: nobody would ever close this one.
            socket->Close();
            return;
        }
        auto events = GetInterfaceTransportEvents();
        if (!events) {
            orlune::LogError("COrluneTransportEngine::OnAccept - failed to get transport events interface.");
            return;
        }
        auto object = std::make_shared<COrluneTransportObject>(events, socket);
        const std::uint32_t address = socket->GetIPAddress(true);
        object->SetRemoteAddress(address);
        if (!CountUnadmitted(object, address)) {
            // Closed before it reads a byte: hosts that never get admitted
            // must not hold the descriptors and memory of those that do.
            socket->Close();
            return;
        }
        // The engine's own time-out when that is shorter.
        std::uint32_t seconds = GetSocketTimeout();
        const auto admissionSeconds = static_cast<std::uint32_t>(m_admissionDeadline.count());
        if (seconds == 0 || admissionSeconds < seconds) {
            seconds = admissionSeconds;
        }
        // Both before the socket reads: its first frame is bounded, and the
        // time-out of that frame is the admission's.
        object->SetAwaitsAdmission(true);
        socket->SetTimeout(seconds);
        socket->AdviseListener(object);
        AddTransportObject(orlune::eTransportObjectSend, object);
    });
}

// ---------------------------------------------------------------- admission

std::size_t COrluneTransportEngine::GetUnadmittedBound(std::uint64_t descriptorLimit) {
    // The rest is for the admitted connections, the other listeners' hosts
    // and the process itself.
    constexpr std::uint64_t kShare = orlune::limits::kUnadmittedDescriptorShare;
    constexpr std::size_t kTotal = orlune::limits::kUnadmittedTotal;
    if (descriptorLimit == 0 || descriptorLimit / kShare >= kTotal) {
        return kTotal;
    }
    return std::max<std::size_t>(1, static_cast<std::size_t>(descriptorLimit / kShare));
}

std::size_t COrluneTransportEngine::GetUnadmittedCount() {
    return m_unadmitted.Size();
}

bool COrluneTransportEngine::CountUnadmitted(const std::shared_ptr<COrluneTransportObject>& object,
                                             std::uint32_t address) {
    const std::size_t total = m_nUnadmittedTotal != 0 ? m_nUnadmittedTotal : GetUnadmittedBound(orlune::GetFileLimit());
    const COrluneAdmissionGate::Verdict verdict = m_unadmitted.Enter(address, object.get(), total);
    if (verdict.m_bKept) {
        if (verdict.m_pEvicted) {
            EvictUnadmitted(verdict.m_pEvicted, address);
        }
        return true;
    }
    m_admissionLog.Warning("COrluneTransportEngine::OnAccept - " + std::to_string(verdict.m_nFromAddress) +
                           " connections from " + orlune::ip_address_to_string(address) +
                           " have not been admitted yet; the connection is closed.");
    return false;
}

void COrluneTransportEngine::EvictUnadmitted(const void* key, std::uint32_t address) {
    std::shared_ptr<COrluneTransportObject> oldest;
    {
        std::lock_guard<std::mutex> lock(m_sendList.m_lock);
        for (const auto& object : m_sendList.m_objects) {
            if (object.get() == key) {
                oldest = object;
                break;
            }
        }
    }
    if (!oldest || oldest->GetAdmissionState() == orlune::eTransportObjectAdmitted) {
        return;
    }
    m_admissionLog.Warning(
        "COrluneTransportEngine::OnAccept - all places for connections not admitted yet are "
        "taken; the oldest from " +
        orlune::ip_address_to_string(oldest->GetRemoteAddress()) + " is closed for the connection from " +
        orlune::ip_address_to_string(address) + ".");
    RemoveTransportObject(orlune::eTransportObjectSend, oldest);
}

void COrluneTransportEngine::ForgetUnadmitted(const COrluneTransportObject* object) {
    m_unadmitted.Forget(object);
}

void COrluneTransportEngine::RefuseUnadmitted(const std::shared_ptr<COrluneTransportObject>& object,
                                              const std::string& line) {
    // An engine that refused it on its own has said why already.
    if (!object->IsClosedByUs()) {
        m_admissionLog.Warning(line);
    }
    RemoveTransportObject(orlune::eTransportObjectSend, object);
}

void COrluneTransportEngine::AdmitTransportObject(const std::shared_ptr<COrluneTransportObject>& object) {
    if (!object) {
        return;
    }
    object->SetAdmissionState(orlune::eTransportObjectAdmitted);
    if (object->AwaitsAdmission()) {
        object->SetAwaitsAdmission(false);
        object->SetSocketTimeout(GetSocketTimeout());
        ForgetUnadmitted(object.get());
    }
}

std::uint32_t COrluneTransportEngine::GetAdmissionBytes(std::span<const std::uint8_t> /*header*/) const {
    return 0;
}

bool COrluneTransportEngine::AdmitOnPrefix(std::span<const std::uint8_t> /*prefix*/,
                                           const std::shared_ptr<COrluneTransportObject>& /*object*/) {
    return false;
}

std::uint32_t COrluneTransportEngine::OnUnadmittedReceiveCompletion(
    std::uint32_t received, std::span<const std::uint8_t> buffer,
    const std::shared_ptr<COrluneTransportObject>& object) {
    return ORLUNE_GUARDED(std::uint32_t{0}, [&]() -> std::uint32_t {
        const std::uint32_t header = COrluneMessageBase::GetSize();
        if (object && object->AwaitsAdmission() && received == 0 && object->HasDelivered()) {
            // One frame is what admission takes; it did not admit.
            RefuseUnadmitted(object, "COrluneTransportEngine::OnReceiveCompletionEvent - a connection from " +
                                         orlune::ip_address_to_string(object->GetRemoteAddress()) +
                                         " that is not admitted sent another frame; the connection is closed.");
            return 0;
        }
        const std::uint32_t needed = GetFrameBytesNeeded(received, buffer);
        // A corrupt header asks for more than any frame holds, and the
        // socket drops the connection.
        if (!object || received < header || !object->AwaitsAdmission() || needed > kMaxFrameSize) {
            return needed;
        }
        // The socket never hands more of a frame than was asked for.
        const std::uint32_t total = received + needed;
        const std::uint32_t allowed = GetAdmissionBytes(buffer.first(header));
        if (total <= allowed) {
            // Small enough to be read whole; the engine admits or refuses
            // the connection when the frame arrives.
            return needed;
        }
        if (allowed > header && received < allowed) {
            return allowed - received;
        }
        if (allowed > header && AdmitOnPrefix(buffer.first(allowed), object)) {
            AdmitTransportObject(object);
            return needed;
        }
        RefuseUnadmitted(object, "COrluneTransportEngine::OnReceiveCompletionEvent - a connection from " +
                                     orlune::ip_address_to_string(object->GetRemoteAddress()) +
                                     " that is not admitted sent a frame of " + std::to_string(total) +
                                     " bytes; the connection is closed.");
        // The socket is closing: asking for nothing ends the frame unread.
        return 0;
    });
}

void COrluneTransportEngine::NoteUnadmittedFailure(const std::shared_ptr<COrluneMessageBase>& event,
                                                   const std::shared_ptr<COrluneTransportObject>& object) {
    const auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(event);
    if (!object || !error || !object->AwaitsAdmission() || error->m_eErrorCategory != orlune::eReceiveTimedOut) {
        return;
    }
    m_admissionLog.Warning("COrluneTransportEngine::OnConnectionErrorEvent - a connection from " +
                           orlune::ip_address_to_string(object->GetRemoteAddress()) +
                           " was not admitted in time; the connection is closed.");
}

// ---------------------------------------------------------------- lists

COrluneTransportEngine::ObjectList* COrluneTransportEngine::SelectList(orlune::eTransportObjectType type,
                                                                       const char* operation) {
    switch (type) {
        case orlune::eTransportObjectSend:
            return &m_sendList;
        case orlune::eTransportObjectReceive:
            return &m_receiveList;
        default:
            orlune::LogError(std::string("COrluneTransportEngine::") + operation +
                             " - unhandled transport object type.");
            return nullptr;
    }
}

bool COrluneTransportEngine::SendData(orlune::eTransportObjectType type,
                                      const std::shared_ptr<COrluneMessageBase>& message) {
    return ORLUNE_GUARDED(false, [&] {
        ObjectList* list = SelectList(type, "SendData");
        if (!list) {
            return false;
        }
        std::lock_guard<std::mutex> lock(list->m_lock);
        if (!message) {
            orlune::LogError(type == orlune::eTransportObjectSend
                                 ? "COrluneTransportEngine::SendDataObject_Send - invalid parameter."
                                 : "COrluneTransportEngine::SendDataObject_Receive - invalid parameter.");
            return false;
        }
        bool result = true;
        for (const auto& object : list->m_objects) {
            if (object->GetAdmissionState() == orlune::eTransportObjectAdmitted) {
                result = object->SendData(message, false) && result;
            }
        }
        return result;
    });
}

bool COrluneTransportEngine::AddTransportObject(orlune::eTransportObjectType type,
                                                const std::shared_ptr<COrluneTransportObject>& object) {
    return ORLUNE_GUARDED(false, [&] {
        ObjectList* list = SelectList(type, "AddTransportObject");
        if (!list) {
            return false;
        }
        std::lock_guard<std::mutex> lock(list->m_lock);
        list->m_objects.push_back(object);
        return true;
    });
}

bool COrluneTransportEngine::RemoveTransportObject(orlune::eTransportObjectType type,
                                                   const std::shared_ptr<COrluneTransportObject>& object) {
    return ORLUNE_GUARDED(false, [&] {
        ObjectList* list = SelectList(type, "RemoveTransportObject");
        if (!list) {
            return false;
        }
        std::lock_guard<std::mutex> lock(list->m_lock);
        list->m_objects.remove(object);
        if (object) {
            object->Close();
            ForgetUnadmitted(object.get());
        }
        return true;
    });
}

bool COrluneTransportEngine::RemoveTransportObjectForMCSId(orlune::eTransportObjectType type, std::uint16_t mcsId) {
    return ORLUNE_GUARDED(false, [&] {
        ObjectList* list = SelectList(type, "RemoveTransportObjectForMCSId");
        if (!list) {
            return false;
        }
        std::lock_guard<std::mutex> lock(list->m_lock);
        auto it = std::find_if(list->m_objects.begin(), list->m_objects.end(),
                               [mcsId](const auto& object) { return object->GetMCSId() == mcsId; });
        if (it != list->m_objects.end()) {
            (*it)->Close();
            ForgetUnadmitted(it->get());
            list->m_objects.erase(it);
        }
        return true;
    });
}

bool COrluneTransportEngine::FlushTransportObjects(orlune::eTransportObjectType type) {
    return ORLUNE_GUARDED(false, [&] {
        ObjectList* list = SelectList(type, "FlushTransportObjects");
        if (!list) {
            return false;
        }
        std::lock_guard<std::mutex> lock(list->m_lock);
        for (const auto& object : list->m_objects) {
            object->Close();
            ForgetUnadmitted(object.get());
        }
        list->m_objects.clear();
        return true;
    });
}

bool COrluneTransportEngine::GetUnusedTransportObject(orlune::eTransportObjectType type, std::uint16_t mcsId,
                                                      std::shared_ptr<COrluneTransportObject>& object) {
    return ORLUNE_GUARDED(false, [&] {
        ObjectList* list = SelectList(type, "GetUnusedTransportObject");
        if (!list) {
            return false;
        }
        std::lock_guard<std::mutex> lock(list->m_lock);
        for (const auto& candidate : list->m_objects) {
            if (candidate->GetMCSId() == mcsId && candidate->GetAdmissionState() == orlune::eTransportObjectNew) {
                object = candidate;
                return true;
            }
        }
        return false;
    });
}

std::shared_ptr<COrluneTransportObject> COrluneTransportEngine::FindTransportObject(orlune::eTransportObjectType type,
                                                                                    std::uint16_t mcsId) {
    ObjectList* list = SelectList(type, "FindTransportObject");
    if (!list) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(list->m_lock);
    for (const auto& object : list->m_objects) {
        if (object->GetMCSId() == mcsId) {
            return object;
        }
    }
    return nullptr;
}

std::vector<std::shared_ptr<COrluneTransportObject>> COrluneTransportEngine::GetAdmittedTransportObjects(
    orlune::eTransportObjectType type) {
    std::vector<std::shared_ptr<COrluneTransportObject>> admitted;
    ObjectList* list = SelectList(type, "GetAdmittedTransportObjects");
    if (!list) {
        return admitted;
    }
    std::lock_guard<std::mutex> lock(list->m_lock);
    for (const auto& object : list->m_objects) {
        if (object->GetAdmissionState() == orlune::eTransportObjectAdmitted) {
            admitted.push_back(object);
        }
    }
    return admitted;
}

std::size_t COrluneTransportEngine::GetTransportObjectCount(orlune::eTransportObjectType type) {
    ObjectList* list = type == orlune::eTransportObjectSend      ? &m_sendList
                       : type == orlune::eTransportObjectReceive ? &m_receiveList
                                                                 : nullptr;
    if (!list) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(list->m_lock);
    return list->m_objects.size();
}

// ---------------------------------------------------------------- framing and defaults

std::uint32_t COrluneTransportEngine::GetFrameBytesNeeded(std::uint32_t received,
                                                          std::span<const std::uint8_t> buffer) {
    return ORLUNE_GUARDED(std::uint32_t{0}, [&]() -> std::uint32_t {
        const std::uint32_t header = COrluneMessageBase::GetSize();
        if (received < header) {
            return header - received;
        }
        const std::uint32_t total = COrluneMessageFactory::GetMessageSize(buffer, received);
        if (total < header || total > kMaxFrameSize) {
            ORLUNE_LOG_LIMITED(orlune::eWarning,
                               "COrluneTransportEngine::OnReceiveCompletionEvent - corrupt frame header (size " +
                                   std::to_string(total) + "); the connection is dropped.");
            // More than any read buffer holds: the socket stops reading and
            // reports the failure, upon which the connection is dropped.
            return ~std::uint32_t{0} - received;
        }
        return total > received ? total - received : 0;
    });
}

std::uint32_t COrluneTransportEngine::OnReceiveCompletionEvent(std::uint32_t received,
                                                               std::span<const std::uint8_t> buffer) {
    return GetFrameBytesNeeded(received, buffer);
}

void COrluneTransportEngine::OnConnectedEvent(const std::shared_ptr<COrluneTransportObject>& object,
                                              bool& /*startReceiving*/) {
    SendHandShakeMessage(object);
}

bool COrluneTransportEngine::SendHandShakeMessage(const std::shared_ptr<COrluneTransportObject>& object) {
    return ORLUNE_GUARDED(false, [&] {
        if (!object) {
            orlune::LogError("COrluneTransportEngine::SendHandShakeMessage - invalid parameter - transport object.");
            return false;
        }
        auto message = std::dynamic_pointer_cast<COrluneMessageHandShake>(
            COrluneMessageFactory::CreateMessage(orlune::eHandShake));
        if (!message) {
            orlune::LogError("COrluneTransportEngine::SendHandShakeMessage - could not create handshake message.");
            return false;
        }
        object->SetAdmissionState(orlune::eTransportObjectAdmitted);
        message->m_nMCSId = m_nOwnMCSId;
        return object->SendData(message, false);
    });
}

void COrluneTransportEngine::OnReceivedEvent(std::uint32_t /*size*/, std::span<const std::uint8_t> /*buffer*/,
                                             const std::shared_ptr<COrluneTransportObject>& /*object*/) {}

void COrluneTransportEngine::OnSentEvent(const std::shared_ptr<COrluneBaseStorage>& /*storage*/,
                                         const std::shared_ptr<COrluneTransportObject>& /*object*/) {}

void COrluneTransportEngine::OnErrorEvent(const std::shared_ptr<COrluneMessageBase>& /*event*/) {}

void COrluneTransportEngine::OnProcessMessage(const std::shared_ptr<COrluneMessageBase>& /*message*/) {}

std::shared_ptr<IOrluneTransportEvents> COrluneTransportEngine::GetInterfaceTransportEvents() {
    orlune::LogError("COrluneTransportEngine::GetInterfaceTransportEvents - this function should not be called.");
    return nullptr;
}

std::shared_ptr<IOrluneAcceptorEvents> COrluneTransportEngine::GetInterfaceAcceptorEvents() {
    orlune::LogError("COrluneTransportEngine::GetInterfaceAcceptorEvents - this function should not be called.");
    return nullptr;
}
