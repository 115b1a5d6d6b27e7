#include "OrluneStudentDiscoveryEngine.h"

#include <chrono>
#include <thread>

#include "OrluneAsioLayer.h"
#include "OrluneBaseConverter.h"
#include "OrluneBaseSocket.h"
#include "OrluneDiscoveryDatagram.h"
#include "OrluneEventNetworkError.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneMemStorage.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageStudentAnnounce.h"
#include "OrluneMessageStudentConnectRequest.h"
#include "OrluneNetworkStudentLimits.h"
#include "OrluneSocketFactory.h"

namespace {

// The identity both student messages carry.
void FillIdentity(COrluneApplicationInfoMessage& message, std::string& machineId, orlune::q_string& machineName,
                  const IStudentDataRequest& studentData) {
    machineId = studentData.GetMachineId();
    machineName = studentData.GetMachineName();
    message.m_strAppVersion = studentData.GetAppVersion();
    message.m_nAppBuild = studentData.GetAppBuild();
    message.m_eAppType = studentData.GetAppType();
}

}  // namespace

COrluneStudentDiscoveryEngine::COrluneStudentDiscoveryEngine(const std::shared_ptr<IStudentDataRequest>& studentData)
    : m_spSocket(COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eUDPConnection)),
      m_wpStudentData(studentData) {
    COrluneSocketFactory::StartIOService(orlune::eAsioService);
}

COrluneStudentDiscoveryEngine::~COrluneStudentDiscoveryEngine() {
    ORLUNE_GUARDED_VOID([&] {
        // The socket's pending receive would otherwise keep it, and its
        // port, alive after the engine.
        if (m_spSocket) {
            m_spSocket->AdviseListener({});
            m_spSocket->StartTimer(0);
            m_spSocket->Close();
            WaitUntilSocketClosed();
        }
    });
    COrluneSocketFactory::StopIOService(orlune::eAsioService);
}

bool COrluneStudentDiscoveryEngine::Start() {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_bRunning.load()) {
            orlune::LogWarning("COrluneStudentDiscoveryEngine::Start - connection is still alive; stop it first");
            return false;
        }
        if (!m_spSocket) {
            orlune::LogError("COrluneStudentDiscoveryEngine::Start - no discovery socket.");
            return false;
        }
        m_spSocket->AdviseListener(shared_from_this());
        const auto studentData = m_wpStudentData.lock();
        if (!studentData) {
            orlune::LogError("COrluneStudentDiscoveryEngine::Start - student data interface not found.");
            return false;
        }
        const std::uint16_t port = studentData->GetDiscoveryPort();
        if (port == 0) {
            orlune::LogError("COrluneStudentDiscoveryEngine::Start - cannot start without a valid port.");
            return false;
        }
        m_nPort = port;
        m_bShortenLogged.store(false);
        m_bPortTaken.store(false);
        const std::uint16_t interval = static_cast<std::uint16_t>(orlune::limits::kStudentAnnounceInterval.count());
        if (m_spSocket->Listen(port)) {
            m_bRunning.store(true);
            return m_spSocket->StartTimer(interval);
        }
        // Another program on this computer holds the port (a copy of this
        // application still ending after a user switch, for one): the port
        // is tried again at every announce tick, and what waits on it runs
        // from the moment it is taken.
        if (m_bPortTaken.load()) {
            orlune::LogWarning("COrluneStudentDiscoveryEngine::Start - the discovery port " + std::to_string(port) +
                               " is taken; it is tried again every " + std::to_string(interval) +
                               " s, and classrooms are heard once it is free.");
            m_bWaitingForPort.store(true);
            m_bRunning.store(true);
            return m_spSocket->StartTimer(interval);
        }
        // Without a bound socket a timer would tick for nothing, and Stop
        // would never find it to stop.
        orlune::LogError("COrluneStudentDiscoveryEngine::Start - cannot listen on the discovery port.");
        return false;
    });
}

bool COrluneStudentDiscoveryEngine::Stop() {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_bRunning.exchange(false)) {
            orlune::LogWarning("COrluneStudentDiscoveryEngine::Stop - no running socket");
            return false;
        }
        if (m_bWaitingForPort.exchange(false)) {
            // Nothing is bound: ending the tries is all there is to stop. A
            // tick already under way finds the engine stopped.
            return m_spSocket->StartTimer(0);
        }
        const bool result = m_spSocket->Close();
        // Under the mutex, so that a Start finds the socket closed; the
        // socket's callbacks take no mutex of the engine's.
        WaitUntilSocketClosed();
        return result;
    });
}

void COrluneStudentDiscoveryEngine::TryPortAgain() {
    // Under the mutex, so that a Stop either ends the tries before this one
    // or finds the port taken by it.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_bRunning.load() || !m_bWaitingForPort.load()) {
        return;
    }
    const std::uint16_t interval = static_cast<std::uint16_t>(orlune::limits::kStudentAnnounceInterval.count());
    if (m_spSocket->Listen(m_nPort)) {
        m_bWaitingForPort.store(false);
        orlune::LogWarning("COrluneStudentDiscoveryEngine - the discovery port " + std::to_string(m_nPort) +
                           " is free now: classrooms are heard on it.");
    } else if (!m_bPortTaken.load()) {
        // Taken by now in a way a later try cannot mend.
        orlune::LogError("COrluneStudentDiscoveryEngine - cannot listen on the discovery port " +
                         std::to_string(m_nPort) + "; no more tries.");
        return;
    }
    // The next try, or the first announce.
    m_spSocket->StartTimer(interval);
}

void COrluneStudentDiscoveryEngine::WaitUntilSocketClosed() const {
    if (!m_spSocket || COrluneAsioLayer::IsWorkerThread()) {
        return;
    }
    // The socket signals no state change: its state is looked at again every
    // millisecond, which a close (a few microseconds of work) never makes
    // much longer.
    const auto deadline = std::chrono::steady_clock::now() + orlune::limits::kDiscoveryCloseWait;
    while (m_spSocket->GetSocketState() != COrluneBaseSocket::eClosed) {
        if (std::chrono::steady_clock::now() >= deadline) {
            orlune::LogWarning("COrluneStudentDiscoveryEngine - the discovery socket did not close in time.");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The state turns Closed just before the descriptor is closed, both
    // under the socket's mutex: asking the socket anything that takes that
    // mutex waits until the descriptor is gone too.
    m_spSocket->IsOpen();
}

bool COrluneStudentDiscoveryEngine::IsConnectionActive() const {
    return ORLUNE_GUARDED(false, [&] { return m_spSocket && m_spSocket->IsOpen(); });
}

bool COrluneStudentDiscoveryEngine::RequestConnection(const std::string& code) const {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!IsConnectionActive()) {
            orlune::LogWarning("COrluneStudentDiscoveryEngine::RequestConnection - no running socket");
            return false;
        }
        std::uint32_t address = 0;
        if (!orlune::Base36IPDecode(address, code) || address == 0) {
            orlune::LogError("COrluneStudentDiscoveryEngine::RequestConnection - failed to decode IP address from " +
                             code);
            return false;
        }
        const auto studentData = m_wpStudentData.lock();
        if (!studentData) {
            orlune::LogError("COrluneStudentDiscoveryEngine::RequestConnection - student data interface not found.");
            return false;
        }
        auto request =
            COrluneMessageFactory::CreateMessageAs<COrluneMessageStudentConnectRequest>(orlune::eStudentConnectRequest);
        std::shared_ptr<COrluneMemStorage> storage;
        if (request) {
            request->m_strClassroomCode = code;
            FillIdentity(*request, request->m_strMachineId, request->m_strMachineName, *studentData);
        }
        if (!request || !SaveDatagram(*request, {&request->m_strMachineName}, "RequestConnection", storage)) {
            orlune::LogError("COrluneStudentDiscoveryEngine::RequestConnection - error saving message.");
            return false;
        }
        return m_spSocket->SendTo(storage, address);
    });
}

void COrluneStudentDiscoveryEngine::OnConnect(bool& /*startReceive*/) {}

std::uint32_t COrluneStudentDiscoveryEngine::OnReceiveCompletion(std::uint32_t /*bytesSoFar*/,
                                                                 const std::vector<std::uint8_t>& /*buffer*/) {
    return 0;
}

bool COrluneStudentDiscoveryEngine::OnDataReceived(std::uint32_t bytes, const std::vector<std::uint8_t>& buffer,
                                                   const std::shared_ptr<COrluneBaseSocket>& socket) {
    return ORLUNE_GUARDED(false, [&] { return DispatchDiscoveryDatagram(bytes, buffer, socket); });
}

bool COrluneStudentDiscoveryEngine::OnDataSent(std::uint32_t /*bytes*/,
                                               const std::shared_ptr<COrluneBaseStorage>& /*storage*/) {
    return true;
}

void COrluneStudentDiscoveryEngine::OnTimer() {
    ORLUNE_GUARDED_VOID([&] {
        if (m_bWaitingForPort.load()) {
            TryPortAgain();
            return;
        }
        const auto studentData = m_wpStudentData.lock();
        if (!studentData) {
            orlune::LogError("COrluneStudentDiscoveryEngine::OnTimer - student data interface not found.");
            return;
        }
        auto announce = COrluneMessageFactory::CreateMessageAs<COrluneMessageStudentAnnounce>(orlune::eStudentAnnounce);
        std::shared_ptr<COrluneMemStorage> storage;
        if (announce) {
            FillIdentity(*announce, announce->m_strMachineId, announce->m_strMachineName, *studentData);
        }
        if (!announce || !SaveDatagram(*announce, {&announce->m_strMachineName}, "OnTimer", storage)) {
            orlune::LogError("COrluneStudentDiscoveryEngine::OnTimer - error saving message.");
            return;
        }
        m_spSocket->Send(storage);
    });
}

bool COrluneStudentDiscoveryEngine::OnNetworkError(orlune::NetworkErrorCategory category, orlune::ErrorCode code,
                                                   const std::string& text) {
    return ORLUNE_GUARDED(false, [&] {
        // Reported from inside Listen, on the thread that called it: the
        // engine waits for a port that another program holds, and tries it
        // again.
        if (category == orlune::eBind) {
            m_bPortTaken.store(code == orlune::eAddressInUse);
            return code == orlune::eAddressInUse;
        }
        if (category != orlune::eSend || code != orlune::eHostUnreachable) {
            return false;
        }
        auto event = std::dynamic_pointer_cast<COrluneEventNetworkError>(
            COrluneMessageFactory::CreateMessage(orlune::eEventNetworkError));
        if (!event) {
            return false;
        }
        event->m_eErrorSource = orlune::eDiscoveryEngine;
        event->m_eErrorCategory = orlune::eSend;
        event->m_nErrorCode = orlune::eHostUnreachable;
        event->m_strErrorDescription = text;
        return DispatchDiscoveryMessage(event);
    });
}

bool COrluneStudentDiscoveryEngine::SaveDatagram(const COrluneMessageBase& message,
                                                 std::initializer_list<orlune::q_string*> names, const char* operation,
                                                 std::shared_ptr<COrluneMemStorage>& storage) const {
    bool shortened = false;
    if (!COrluneDiscoveryDatagram::FitNames(message, names, shortened)) {
        return false;
    }
    if (shortened && !m_bShortenLogged.exchange(true)) {
        orlune::LogWarning(std::string("COrluneStudentDiscoveryEngine::") + operation +
                           " - names shortened to fit one datagram.");
    }
    storage = std::make_shared<COrluneMemStorage>();
    return message.Save(*storage);
}
