#include "TeacherController.h"

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneMessageBase.h"
#include "OrluneTeacherClassConnectorManager.h"
#include "OrluneTeacherDiscoveryEngine.h"

namespace {

constexpr const char* kClass = "CTeacherController::";

}  // namespace

CTeacherController::CTeacherController(const std::shared_ptr<ITeacherDataRequest>& teacherData,
                                       const std::shared_ptr<ITeacherClassroomEvents>& classroomEvents,
                                       const std::shared_ptr<IOrluneClassroomManager>& classroomManager)
    : m_wpTeacherData(teacherData),
      m_wpClassroomEvents(classroomEvents),
      m_wpClassroomManager(classroomManager),
      m_banManager(classroomManager),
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
            orlune::LogError(std::string(kClass) + "Start - null teacher data.");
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
            orlune::LogWarning(std::string(kClass) + "IsClassroomStarted - controller is not started.");
            return false;
        }
        return m_eClassroomState.load() == orlune::eStarted;
    });
}

bool CTeacherController::IsClassroomStartedEx() const {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bStarted.load()) {
            orlune::LogWarning(std::string(kClass) + "IsClassroomStartedEx - controller is not started.");
            return false;
        }
        const auto state = m_eClassroomState.load();
        return state == orlune::eStarted || state == orlune::eStarting;
    });
}

bool CTeacherController::IsClassroomStopped() const {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bStarted.load()) {
            orlune::LogWarning(std::string(kClass) + "IsClassroomStopped - controller is not started.");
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
            orlune::LogError(std::string(kClass) + "SetClassroomState - null classroom events handler.");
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

bool CTeacherController::OnDiscoveryMessageReceived(const MessagePtr& message) {
    return ORLUNE_GUARDED(false, [&] {
        const auto queue = m_spDiscoveryQueue;
        return message && queue && queue->AddMessage(message);
    });
}

bool CTeacherController::OnClassroomMessageReceived(const MessagePtr& message) {
    return ORLUNE_GUARDED(false, [&] {
        const auto queue = m_spClassroomQueue;
        return message && queue && queue->AddMessage(message);
    });
}

// Admission (announces and connect requests) is not handled yet: every
// discovery message is dropped here.
void CTeacherController::ProcessDiscoveryMessageQueue(const MessagePtr&) {}

// The classroom's messages and events are not handled yet: dropped here.
void CTeacherController::ProcessClassroomMessageQueue(const MessagePtr&) {}
