#include "TeacherController.h"

#include <utility>
#include <vector>

#include "IOrluneEntityInfo.h"
#include "IOrluneFeatureManager.h"
#include "OrluneBaseConverter.h"
#include "OrluneEventConnectionState.h"
#include "OrluneGuard.h"
#include "OrluneNetworkConverter.h"
#include "OrluneNetworkHelpers.h"
#include "OrluneStringHelpers.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMessageBase.h"
#include "OrluneTeacherClassConnectorManager.h"
#include "OrluneTeacherDiscoveryEngine.h"
#include "TeacherLogText.h"

namespace {

using orlune::teacher::ForLog;
using orlune::teacher::kControllerClass;

}  // namespace

CTeacherController::CTeacherController(const std::shared_ptr<ITeacherDataRequest>& teacherData,
                                       const std::shared_ptr<ITeacherClassroomEvents>& classroomEvents,
                                       const std::shared_ptr<IOrluneClassroomManager>& classroomManager,
                                       CTeacherBanManager::Now now)
    : m_wpTeacherData(teacherData),
      m_wpClassroomEvents(classroomEvents),
      m_wpClassroomManager(classroomManager),
      m_banManager(classroomManager, std::move(now)),
      m_connectionManager(classroomManager) {}

// Stops nothing itself: the teacher manager stops the controller first. A
// queue still running when it goes joins its own thread.
CTeacherController::~CTeacherController() = default;

bool CTeacherController::Start() {
    return ORLUNE_GUARDED(false, [&] {
        if (m_bStarted.load()) {
            return true;
        }
        std::shared_ptr<ITeacherDataRequest> teacherData;
        if (!GetTeacherData(teacherData)) {
            orlune::LogError(std::string(kControllerClass) + "Start - null teacher data.");
            return false;
        }
        m_bStarted.exchange(true);
        // The queues call back through a plain pointer: the controller is
        // stopped (queues joined) before it is destroyed.
        if (!m_spDiscoveryQueue) {
            m_spDiscoveryQueue = std::make_shared<MessageQueue>(
                [this](const MessagePtr& message) { ProcessDiscoveryMessageQueue(message); });
            m_spDiscoveryQueue->Start();
        }
        if (!m_spClassroomQueue) {
            m_spClassroomQueue = std::make_shared<MessageQueue>(
                [this](const MessagePtr& message) { ProcessClassroomMessageQueue(message); });
            m_spClassroomQueue->Start();
        }
        const std::shared_ptr<IOrluneClassroomEvents> self = shared_from_this();
        if (!m_spDiscoveryEngine) {
            m_spDiscoveryEngine = std::make_shared<COrluneTeacherDiscoveryEngine>(teacherData);
            m_spDiscoveryEngine->Advise(self);
        }
        if (!m_spClassConnectorManager) {
            m_spClassConnectorManager = std::make_shared<COrluneTeacherClassConnectorManager>(teacherData);
            m_spClassConnectorManager->Advise(self);
        }
        return true;
    });
}

bool CTeacherController::Stop(bool silently) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bStarted.load()) {
            return true;
        }
        m_bStarted.exchange(false);
        bool result = true;
        if (m_spClassConnectorManager) {
            result = m_spClassConnectorManager->Disconnect(silently);
            m_spClassConnectorManager->Unadvise(shared_from_this());
        }
        // Both halves must have succeeded for the stop to count as one.
        if (m_spDiscoveryEngine) {
            result = m_spDiscoveryEngine->Stop(silently) && result;
        }
        if (m_spDiscoveryQueue) {
            m_spDiscoveryQueue->Stop(true);
        }
        if (m_spClassroomQueue) {
            m_spClassroomQueue->Stop(true);
        }
        m_connectionManager.Stop();
        orlune::LogInfo(std::string("TeacherController ") + (silently ? "silently " : "") +
                        (result ? "stopped successfully." : "stopped with failure."));
        return result;
    });
}

bool CTeacherController::IsClassroomStarted() const {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bStarted.load()) {
            orlune::LogWarning(std::string(kControllerClass) + "IsClassroomStarted - controller is not started.");
            return false;
        }
        return m_eClassroomState.load() == orlune::eStarted;
    });
}

bool CTeacherController::IsClassroomStartedEx() const {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bStarted.load()) {
            orlune::LogWarning(std::string(kControllerClass) + "IsClassroomStartedEx - controller is not started.");
            return false;
        }
        const auto state = m_eClassroomState.load();
        return state == orlune::eStarted || state == orlune::eStarting;
    });
}

bool CTeacherController::IsClassroomStopped() const {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bStarted.load()) {
            orlune::LogWarning(std::string(kControllerClass) + "IsClassroomStopped - controller is not started.");
            return false;
        }
        return m_eClassroomState.load() == orlune::eStopped;
    });
}

std::string CTeacherController::StateName(orlune::ClassroomState state) {
    switch (state) {
        case orlune::eStarted:
            return "Started";
        case orlune::eStarting:
            return "Starting";
        case orlune::eStopped:
            return "Stopped";
        case orlune::eStopping:
            return "Stopping";
    }
    return "unknown";
}

std::string CTeacherController::GetClassroomState() const {
    return " [current state is " + StateName(m_eClassroomState.load()) + "].";
}

void CTeacherController::SetClassroomState(orlune::ClassroomState state) {
    ORLUNE_GUARDED_VOID([&] {
        if (!m_bStarted.load()) {
            return;
        }
        m_eClassroomState.exchange(state);
        std::shared_ptr<ITeacherClassroomEvents> events;
        if (GetClassroomEvents(events)) {
            events->OnStateChanged(state);
        } else {
            orlune::LogError(std::string(kControllerClass) + "SetClassroomState - null classroom events handler.");
        }
    });
}

bool CTeacherController::GetTeacherData(std::shared_ptr<ITeacherDataRequest>& out) const {
    out = m_wpTeacherData.lock();
    return out != nullptr;
}

bool CTeacherController::GetClassroomManager(std::shared_ptr<IOrluneClassroomManager>& out) const {
    out = m_wpClassroomManager.lock();
    return out != nullptr;
}

bool CTeacherController::GetClassroomEvents(std::shared_ptr<ITeacherClassroomEvents>& out) const {
    out = m_wpClassroomEvents.lock();
    return out != nullptr;
}

std::shared_ptr<IOrluneEntityClassroom> CTeacherController::GetStartedClassroom() const {
    std::lock_guard<std::mutex> lock(m_classroomMutex);
    return m_spStartedClassroom;
}

std::shared_ptr<IOrluneFeatureManager> CTeacherController::GetFeatureManager() const {
    std::lock_guard<std::mutex> lock(m_classroomMutex);
    return m_wpFeatureManager.lock();
}

bool CTeacherController::StartClassroom(const std::string& classroomId,
                                        const std::shared_ptr<IOrluneFeatureManager>& featureManager,
                                        std::shared_ptr<IOrluneEntityClassroom>& startedClassroom) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bStarted.load()) {
            orlune::LogWarning(std::string(kControllerClass) + "StartClassroom - controller is not started.");
            return false;
        }
        if (m_eClassroomState.load() != orlune::eStopped) {
            orlune::LogWarning(std::string(kControllerClass) + "StartClassroom - classroom should be in Stopped state" +
                               GetClassroomState());
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(m_classroomMutex);
            m_wpFeatureManager = featureManager;
        }
        std::shared_ptr<IOrluneClassroomManager> repository;
        if (!GetClassroomManager(repository)) {
            orlune::LogError(std::string(kControllerClass) + "StartClassroom - null classroom manager object.");
            return false;
        }
        std::shared_ptr<IOrluneEntityClassroom> classroom;
        if (!repository->GetClassroom(classroomId, classroom) || !classroom) {
            orlune::LogError(std::string(kControllerClass) + "StartClassroom - specified classroom is not started.");
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(m_classroomMutex);
            m_spStartedClassroom = classroom;
        }
        std::uint32_t address = 0;
        if (orlune::GetBestInterfaceIP(address)) {
            orlune::LogInfo(std::string(kControllerClass) + "StartClassroom - best interface IP is " +
                            orlune::ip_address_to_string(address));
            std::string code;
            if (orlune::Base36IPEncode(address, code)) {
                classroom->SetCode(code);
            }
        }
        classroom->RemoveOEUsers();
        m_banManager.SetCurrentClassroom(classroomId);
        m_partedLinks.Clear();
        classroom->SetConnected(true);
        startedClassroom = classroom;
        SetClassroomState(orlune::eStarting);
        m_connectionManager.Start(classroom, static_cast<std::uint32_t>(orlune::limits::kResolverFirstDelay.count()),
                                  static_cast<std::uint32_t>(orlune::limits::kResolverInterval.count()));

        bool result = false;
        if (m_spDiscoveryEngine) {
            result = m_spDiscoveryEngine->Start(classroom);
        } else {
            orlune::LogError(std::string(kControllerClass) + "StartClassroom - no m_spDiscoveryEngine.");
        }
        // A classroom without its discovery would be unreachable for absent
        // students: the domain is not even set up then.
        if (result) {
            if (m_spClassConnectorManager) {
                result = m_spClassConnectorManager->Connect();
            } else {
                orlune::LogError(std::string(kControllerClass) +
                                 "StartClassroom - no m_spClassConnectorManager for command.");
                result = false;
            }
        }
        if (!result) {
            UndoStartClassroom();
            startedClassroom.reset();
        }
        return result;
    });
}

void CTeacherController::UndoStartClassroom() {
    if (m_spClassConnectorManager) {
        m_spClassConnectorManager->Disconnect(true);
    }
    if (m_spDiscoveryEngine) {
        m_spDiscoveryEngine->Stop(true);
    }
    m_connectionManager.Stop();
    std::shared_ptr<IOrluneEntityClassroom> classroom;
    {
        std::lock_guard<std::mutex> lock(m_classroomMutex);
        classroom.swap(m_spStartedClassroom);
        m_wpFeatureManager.reset();
    }
    if (classroom) {
        classroom->SetConnected(false);
    }
    // What failed said why as it failed.
    orlune::LogInfo(std::string(kControllerClass) +
                    "StartClassroom - classroom could not be started; it is stopped again.");
    SetClassroomState(orlune::eStopped);
}

bool CTeacherController::StopClassroom() {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bStarted.load()) {
            orlune::LogWarning(std::string(kControllerClass) + "StopClassroom - controller is not started.");
            return false;
        }
        if (m_eClassroomState.load() != orlune::eStarted) {
            orlune::LogWarning(std::string(kControllerClass) + "StopClassroom - classroom should be in Started state" +
                               GetClassroomState());
            return false;
        }
        SetClassroomState(orlune::eStopping);
        bool result = true;
        const auto classroom = GetStartedClassroom();
        FlushAnnounceSave(classroom);
        if (classroom) {
            std::vector<std::shared_ptr<IOrluneEntityUser>> students;
            classroom->GetUsers(orlune::eClassroomFilterAll, students);
            for (const auto& student : students) {
                result = DismissFromClassroom(classroom, student, orlune::eDismissGeneric, 0) && result;
            }
            classroom->SetConnected(false);
        } else {
            orlune::LogError(std::string(kControllerClass) + "StopClassroom - classroom is not started.");
        }
        {
            std::lock_guard<std::mutex> lock(m_classroomMutex);
            m_wpFeatureManager.reset();
        }
        if (m_spClassConnectorManager) {
            result = m_spClassConnectorManager->Disconnect(false) && result;
        } else {
            orlune::LogError(std::string(kControllerClass) +
                             "StopClassroom - no m_spClassConnectorManager for command.");
            result = false;
        }
        m_connectionManager.Stop();
        {
            std::lock_guard<std::mutex> lock(m_classroomMutex);
            m_spStartedClassroom.reset();
        }
        return result;
    });
}

void CTeacherController::OnEventConnectionState(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        const auto event = std::dynamic_pointer_cast<COrluneEventConnectionState>(message);
        if (!event) {
            orlune::LogError(std::string(kControllerClass) + "OnEventConnectionState - invalid input parameter.");
            return;
        }
        const auto state = m_eClassroomState.load();
        if (event->nState == orlune::eDisconnected && state == orlune::eStopping) {
            if (m_spDiscoveryEngine) {
                m_spDiscoveryEngine->Stop(false);
            } else {
                orlune::LogError(std::string(kControllerClass) + "OnEventConnectionState - no m_spDiscoveryEngine.");
            }
            SetClassroomState(orlune::eStopped);
        } else if (event->nState == orlune::eConnected && state == orlune::eStarting) {
            SetClassroomState(orlune::eStarted);
        }
    });
}

bool CTeacherController::Enqueue(const std::shared_ptr<MessageQueue>& queue, QueueGauge& gauge, std::size_t limit,
                                 const MessagePtr& message, const char* entry) {
    if (!queue) {
        return false;
    }
    if (gauge.m_nQueued.fetch_add(1) >= limit) {
        gauge.m_nQueued.fetch_sub(1);
        if (!gauge.m_bDropping.exchange(true)) {
            orlune::LogWarning(std::string(kControllerClass) + entry + " - queue full, messages dropped.");
        }
        return false;
    }
    gauge.m_bDropping.store(false);
    if (!queue->AddMessage(message)) {
        gauge.m_nQueued.fetch_sub(1);
        return false;
    }
    return true;
}

bool CTeacherController::OnDiscoveryMessageReceived(const MessagePtr& message) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bStarted.load()) {
            return true;
        }
        if (!message) {
            orlune::LogWarning("Null spMessage in CTeacherController::OnDiscoveryMessageReceived.");
            return false;
        }
        // Only these two are ever handled; everything else on the port (other
        // teachers, our own broadcasts) never takes a place in the queue.
        const auto type = message->GetMsgType();
        if (type != orlune::eStudentAnnounce && type != orlune::eStudentConnectRequest) {
            return true;
        }
        return Enqueue(m_spDiscoveryQueue, m_discoveryGauge, orlune::limits::kTeacherDiscoveryQueued, message,
                       "OnDiscoveryMessageReceived");
    });
}

bool CTeacherController::OnClassroomMessageReceived(const MessagePtr& message) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bStarted.load()) {
            return true;
        }
        if (!message) {
            orlune::LogWarning("Null spMessage in CTeacherController::OnClassroomMessageReceived.");
            return false;
        }
        const auto type = message->GetMsgType();
        if (type == orlune::eEventUpdateFrame) {
            return EnqueueShowcaseFrame(message);
        }
        if (type == orlune::eEventConnectionState || type == orlune::eEventStudentLeave ||
            type == orlune::eStudentData) {
            return EnqueueKept(message);
        }
        return Enqueue(m_spClassroomQueue, m_classroomGauge, orlune::limits::kTeacherClassroomQueued, message,
                       "OnClassroomMessageReceived");
    });
}

bool CTeacherController::EnqueueKept(const MessagePtr& message) {
    if (!m_spClassroomQueue) {
        return false;
    }
    const bool overBound = m_classroomGauge.m_nQueued.load() >= orlune::limits::kTeacherClassroomQueued;
    std::uint16_t user = 0;
    const bool counted = CTeacherKeptMessages::GetUser(*message, user);
    if (counted) {
        const auto verdict = m_keptMessages.Add(user, message->GetMsgType(), overBound);
        if (verdict != CTeacherKeptMessages::Verdict::eKept) {
            ORLUNE_LOG_LIMITED(orlune::eWarning,
                               std::string(kControllerClass) + "OnClassroomMessageReceived - queue full, " +
                                   (verdict == CTeacherKeptMessages::Verdict::eRepeat ? "a repeated " : "one more ") +
                                   message->GetMessageName() + " of user " + std::to_string(user) + " dropped.");
            return false;
        }
    }
    m_classroomGauge.m_nQueued.fetch_add(1);
    if (!m_spClassroomQueue->AddMessage(message)) {
        m_classroomGauge.m_nQueued.fetch_sub(1);
        if (counted) {
            m_keptMessages.Release(user);
        }
        return false;
    }
    return true;
}

bool CTeacherController::EnqueueShowcaseFrame(const MessagePtr& message) {
    // The application shows frames on its main thread while the queue waits;
    // a presenter sending faster than that must not pile up frames behind
    // it. A newer frame replaces the one waiting, which keeps its place.
    {
        std::lock_guard<std::mutex> lock(m_frameMutex);
        const bool placed = m_spPendingFrame != nullptr;
        m_spPendingFrame = message;
        if (placed) {
            return true;
        }
    }
    if (Enqueue(m_spClassroomQueue, m_classroomGauge, orlune::limits::kTeacherClassroomQueued, message,
                "OnClassroomMessageReceived")) {
        return true;
    }
    std::lock_guard<std::mutex> lock(m_frameMutex);
    m_spPendingFrame.reset();
    return false;
}
