#include "OrluneTeacherDiscoveryEngine.h"

#include "IOrluneEntityInfo.h"
#include "OrluneBaseSocket.h"
#include "OrluneDiscoveryDatagram.h"
#include "OrluneDiscoveryLimits.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneMemStorage.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageTeacherAnnounce.h"
#include "OrluneMessageTeacherConnectRequest.h"
#include "OrluneMessageTeacherLeaving.h"
#include "OrluneSocketFactory.h"

namespace {

// The socket's timer counts whole seconds.
constexpr auto kTickSeconds = static_cast<std::uint16_t>(orlune::limits::kTeacherAnnounceTick.count());

}  // namespace

COrluneTeacherDiscoveryEngine::COrluneTeacherDiscoveryEngine(const std::shared_ptr<ITeacherDataRequest>& teacherData)
    : m_wpTeacherData(teacherData) {
    COrluneSocketFactory::StartIOService(orlune::eAsioService);
}

COrluneTeacherDiscoveryEngine::~COrluneTeacherDiscoveryEngine() {
    ORLUNE_GUARDED_VOID([&] {
        // An open socket would keep its port and its pending receive alive
        // with nobody left to hear it.
        std::lock_guard<std::mutex> lock(m_mutex);
        CloseSocket();
    });
    COrluneSocketFactory::StopIOService(orlune::eAsioService);
}

bool COrluneTeacherDiscoveryEngine::Start(const std::shared_ptr<IOrluneEntityClassroom>& classroom) {
    return ORLUNE_GUARDED(false, [&] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!classroom) {
            orlune::LogError("COrluneTeacherDiscoveryEngine::Start - Invalid active classroom object.");
            return false;
        }
        if (IsSocketOpen() && !m_bRunUnit) {
            // The class before is still saying goodbye (a classroom opened
            // while one ran): its last datagram goes out first.
            m_closed.wait_for(lock, orlune::limits::kTeacherGoodbyeWait, [this] { return !IsSocketOpen(); });
        }
        if (IsSocketOpen()) {
            orlune::LogWarning("COrluneTeacherDiscoveryEngine::Start - connection is still alive; stop it first");
            return false;
        }
        m_spSocket = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eUDPConnection);
        if (!m_spSocket) {
            orlune::LogError("COrluneTeacherDiscoveryEngine::Start - cannot create the discovery socket.");
            return false;
        }
        m_spSocket->AdviseListener(shared_from_this());
        const auto teacherData = m_wpTeacherData.lock();
        if (!teacherData) {
            orlune::LogError("COrluneTeacherDiscoveryEngine::Start - teacher data interface not found.");
            m_spSocket.reset();
            return false;
        }
        // A port that cannot be bound fails the start as a whole: otherwise
        // the timer would tick on a closed socket and Stop would find
        // nothing to stop.
        if (!m_spSocket->Listen(teacherData->GetDiscoveryPort())) {
            orlune::LogError("COrluneTeacherDiscoveryEngine::Start - cannot listen on the discovery port.");
            CloseSocket();
            return false;
        }
        m_wpClassroom = classroom;
        m_bShortenLogged.store(false);
        m_nPendingSends.exchange(1);
        m_bRunUnit = true;
        bool result = SendTeacherConnectRequest();
        result = SendTeacherAnnounce() && result;
        return m_spSocket->StartTimer(kTickSeconds) && result;
    });
}

bool COrluneTeacherDiscoveryEngine::Stop(bool silently) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!IsSocketOpen()) {
            orlune::LogInfo("COrluneTeacherDiscoveryEngine::Stop() - no running socket");
            return true;
        }
        if (silently) {
            return CloseSocket();
        }
        if (!m_bRunUnit) {
            orlune::LogDebug("COrluneTeacherDiscoveryEngine::Stop() - already stopping");
            return true;
        }
        m_bRunUnit = false;
        m_nPendingSends.fetch_sub(1);
        const bool timerStopped = m_spSocket->StartTimer(0);
        const bool leaving = SendTeacherLeaving();
        m_wpClassroom.reset();
        // Completions count under this mutex, so the counter is settled
        // here: with nothing outstanding no completion will ever close the
        // socket, and a later Start would be refused for good.
        if (m_nPendingSends.load() <= 0) {
            return CloseSocket() && timerStopped && leaving;
        }
        return timerStopped && leaving;
    });
}

bool COrluneTeacherDiscoveryEngine::IsStarted() {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return IsSocketOpen();
    });
}

bool COrluneTeacherDiscoveryEngine::IsConnectionActive() const {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return IsSocketOpen();
    });
}

bool COrluneTeacherDiscoveryEngine::IsSocketOpen() const {
    return m_spSocket && m_spSocket->IsOpen();
}

void COrluneTeacherDiscoveryEngine::OnConnect(bool& /*startReceive*/) {}

std::uint32_t COrluneTeacherDiscoveryEngine::OnReceiveCompletion(std::uint32_t /*bytesSoFar*/,
                                                                 const std::vector<std::uint8_t>& /*buffer*/) {
    return 0;
}

bool COrluneTeacherDiscoveryEngine::OnDataReceived(std::uint32_t bytes, const std::vector<std::uint8_t>& buffer,
                                                   const std::shared_ptr<COrluneBaseSocket>& socket) {
    return ORLUNE_GUARDED(false, [&] { return DispatchDiscoveryDatagram(bytes, buffer, socket); });
}

bool COrluneTeacherDiscoveryEngine::OnDataSent(std::uint32_t /*bytes*/,
                                               const std::shared_ptr<COrluneBaseStorage>& /*storage*/) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return CountCompletion();
    });
}

void COrluneTeacherDiscoveryEngine::OnTimer() {
    ORLUNE_GUARDED_VOID([&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_wpClassroom.lock()) {
            SendTeacherConnectRequest();
            SendTeacherAnnounce();
        }
    });
}

bool COrluneTeacherDiscoveryEngine::OnNetworkError(orlune::NetworkErrorCategory category, orlune::ErrorCode /*code*/,
                                                   const std::string& /*text*/) {
    return ORLUNE_GUARDED(false, [&] {
        // Decided before locking: a bind failure is reported from inside
        // Listen, while Start holds the mutex.
        if (category != orlune::eSend) {
            return true;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        return CountCompletion();
    });
}

bool COrluneTeacherDiscoveryEngine::CountCompletion() {
    if (m_nPendingSends.fetch_sub(1) == 1) {
        return CloseSocket();
    }
    return true;
}

bool COrluneTeacherDiscoveryEngine::SendTeacherConnectRequest() const {
    const auto classroom = m_wpClassroom.lock();
    if (!classroom) {
        orlune::LogError("COrluneTeacherDiscoveryEngine::SendTeacherConnectRequest - classroom interface not found.");
        return false;
    }
    std::vector<std::shared_ptr<IOrluneEntityUser>> students;
    if (!classroom->GetUsers(orlune::eClassroomFilterNotConnected, students)) {
        orlune::LogError(
            "COrluneTeacherDiscoveryEngine::SendTeacherConnectRequest - failed to get classroom unconnected users.");
        return false;
    }
    if (students.empty()) {
        return true;
    }
    const auto teacherData = m_wpTeacherData.lock();
    if (!teacherData) {
        orlune::LogError(
            "COrluneTeacherDiscoveryEngine::SendTeacherConnectRequest - teacher data interface not found.");
        return false;
    }
    auto request =
        COrluneMessageFactory::CreateMessageAs<COrluneMessageTeacherConnectRequest>(orlune::eTeacherConnectRequest);
    if (!request) {
        orlune::LogError("COrluneTeacherDiscoveryEngine::SendTeacherConnectRequest error saving message.");
        return false;
    }
    request->m_strMachineId = teacherData->GetMachineId();
    request->m_strClassroomId = classroom->GetId();
    request->m_strAppVersion = teacherData->GetAppVersion();
    request->m_nAppBuild = teacherData->GetAppBuild();
    request->m_eAppType = teacherData->GetAppType();
    const orlune::q_string machineName = teacherData->GetMachineName();
    const orlune::q_string classroomName = classroom->GetName();
    {
        COrluneMemStorage scratch;
        if (!request->Save(scratch)) {
            orlune::LogError("COrluneTeacherDiscoveryEngine::SendTeacherConnectRequest error saving message.");
            return false;
        }
    }
    bool result = true;
    for (const auto& student : students) {
        const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(student);
        if (!info) {
            orlune::LogError("COrluneTeacherDiscoveryEngine::SendTeacherConnectRequest - can't get info object.");
            continue;
        }
        const std::uint32_t address = info->GetIPAddress();
        if (address == 0) {
            orlune::LogError("COrluneTeacherDiscoveryEngine::SendTeacherConnectRequest - invalid IP address.");
            continue;
        }
        // Every name is filled anew: shortening for one student must not
        // carry over to the next.
        request->m_strMachineName = machineName;
        request->m_strClassroomName = classroomName;
        request->m_strUserMachineId = info->GetMachineId();
        request->m_strUserMachineName = info->GetMachineName();
        std::shared_ptr<COrluneMemStorage> storage;
        if (!SaveDatagram(*request,
                          {&request->m_strMachineName, &request->m_strClassroomName, &request->m_strUserMachineName},
                          "SendTeacherConnectRequest", storage)) {
            orlune::LogError(
                "COrluneTeacherDiscoveryEngine::SendTeacherConnectRequest - failed to save message in memory "
                "storage.");
            continue;
        }
        result = SendMessage(storage, address) && result;
    }
    return result;
}

bool COrluneTeacherDiscoveryEngine::SendTeacherAnnounce() const {
    const auto classroom = m_wpClassroom.lock();
    if (!classroom) {
        orlune::LogError("COrluneTeacherDiscoveryEngine::SendTeacherAnnounce - classroom interface not found.");
        return false;
    }
    const auto teacherData = m_wpTeacherData.lock();
    if (!teacherData) {
        orlune::LogError("COrluneTeacherDiscoveryEngine::SendTeacherAnnounce - teacher data interface not found.");
        return false;
    }
    auto announce = COrluneMessageFactory::CreateMessageAs<COrluneMessageTeacherAnnounce>(orlune::eTeacherAnnounce);
    std::shared_ptr<COrluneMemStorage> storage;
    if (announce) {
        announce->SetOpenEnrollment(classroom->GetOpenEnrollment());
        announce->m_strMachineId = teacherData->GetMachineId();
        announce->m_strMachineName = teacherData->GetMachineName();
        announce->m_strClassroomId = classroom->GetId();
        announce->m_strClassroomName = classroom->GetName();
        announce->m_strAppVersion = teacherData->GetAppVersion();
        announce->m_nAppBuild = teacherData->GetAppBuild();
        announce->m_eAppType = teacherData->GetAppType();
    }
    if (!announce || !SaveDatagram(*announce, {&announce->m_strMachineName, &announce->m_strClassroomName},
                                   "SendTeacherAnnounce", storage)) {
        orlune::LogError(
            "COrluneTeacherDiscoveryEngine::SendTeacherAnnounce - failed to save message in memory storage.");
        return false;
    }
    return SendMessage(storage, 0);
}

bool COrluneTeacherDiscoveryEngine::SendTeacherLeaving() const {
    const auto classroom = m_wpClassroom.lock();
    if (!classroom) {
        orlune::LogError("COrluneTeacherDiscoveryEngine::SendTeacherLeaving - classroom interface not found.");
        return false;
    }
    const auto teacherData = m_wpTeacherData.lock();
    if (!teacherData) {
        orlune::LogError("COrluneTeacherDiscoveryEngine::SendTeacherLeaving - teacher data interface not found.");
        return false;
    }
    auto leaving = COrluneMessageFactory::CreateMessageAs<COrluneMessageTeacherLeaving>(orlune::eTeacherLeaving);
    std::shared_ptr<COrluneMemStorage> storage;
    if (leaving) {
        leaving->m_strMachineId = teacherData->GetMachineId();
        leaving->m_strClassroomId = classroom->GetId();
    }
    if (!leaving || !SaveDatagram(*leaving, {}, "SendTeacherLeaving", storage)) {
        orlune::LogError(
            "COrluneTeacherDiscoveryEngine::SendTeacherLeaving - failed to save message in memory storage.");
        return false;
    }
    return SendMessage(storage, 0);
}

bool COrluneTeacherDiscoveryEngine::SendMessage(const std::shared_ptr<COrluneMemStorage>& storage,
                                                std::uint32_t ip) const {
    if (!IsSocketOpen()) {
        orlune::LogError("COrluneTeacherDiscoveryEngine::SendMessage - no connection.");
        return false;
    }
    const bool accepted = ip != 0 ? m_spSocket->SendTo(storage, ip) : m_spSocket->Send(storage);
    if (!accepted) {
        return false;
    }
    m_nPendingSends.fetch_add(1);
    return true;
}

bool COrluneTeacherDiscoveryEngine::CloseSocket() {
    m_bRunUnit = false;
    if (!m_spSocket) {
        return true;
    }
    // Completions of the closed run must not count against a later one.
    m_spSocket->AdviseListener({});
    const bool closed = m_spSocket->Close();
    m_spSocket.reset();
    m_closed.notify_all();
    return closed;
}

bool COrluneTeacherDiscoveryEngine::SaveDatagram(const COrluneMessageBase& message,
                                                 std::initializer_list<orlune::q_string*> names, const char* operation,
                                                 std::shared_ptr<COrluneMemStorage>& storage) const {
    bool shortened = false;
    if (!COrluneDiscoveryDatagram::FitNames(message, names, shortened)) {
        return false;
    }
    if (shortened && !m_bShortenLogged.exchange(true)) {
        orlune::LogWarning(std::string("COrluneTeacherDiscoveryEngine::") + operation +
                           " - names shortened to fit one datagram.");
    }
    storage = std::make_shared<COrluneMemStorage>();
    return message.Save(*storage);
}
