#include "StudentController.h"

#include <utility>

#include "IOrluneImage.h"
#include "OrluneConnectionStateBase.h"
#include "OrluneEventUpdateFrame.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneMessageBase.h"
#include "OrluneStudentClassConnectorManager.h"
#include "OrluneStudentDiscoveryEngine.h"
#include "RemoteControlKeyState.h"

CStudentController::CStudentController(std::shared_ptr<IStudentDataRequest> spStudentData,
                                       std::shared_ptr<IStudentClassroomEvents> spClassroomEvents,
                                       std::shared_ptr<IOrluneClassroomManager> spClassroomManager)
    : m_wpStudentData(spStudentData),
      m_wpClassroomEvents(spClassroomEvents),
      m_wpClassroomManager(spClassroomManager),
      m_spKeyState(std::make_shared<CRemoteControlKeyState>()) {}

CStudentController::~CStudentController() {
    // Stop has normally joined everything; a controller released while
    // started still must not leave a running thread behind.
    ORLUNE_GUARDED_VOID([&] {
        m_bStarted = false;
        StopRejoinClassroomsThread();
        if (m_spClassroomQueue) {
            m_spClassroomQueue->Stop(true);
        }
        if (m_spDiscoveryQueue) {
            m_spDiscoveryQueue->Stop(true);
        }
    });
}

bool CStudentController::Start() {
    return ORLUNE_GUARDED(false, [&] {
        if (m_bStarted) {
            orlune::LogWarning("CStudentController::Start() - not ready.");
            return true;
        }
        std::shared_ptr<IStudentDataRequest> spData;
        if (!GetStudentData(spData)) {
            orlune::LogError("CStudentController::Start - null student data.");
            return false;
        }
        m_bStarted = true;
        if (!m_spDiscoveryQueue) {
            m_spDiscoveryQueue = std::make_shared<COrluneBaseQueue<COrluneMessageBase>>(
                [this](const MessagePtr& message) { ProcessDiscoveryMessageQueue(message); });
            m_spDiscoveryQueue->Start();
        }
        if (!m_spClassroomQueue) {
            m_spClassroomQueue = std::make_shared<COrluneBaseQueue<COrluneMessageBase>>(
                [this](const MessagePtr& message) { ProcessClassroomMessageQueue(message); });
            m_spClassroomQueue->Start();
        }
        bool result = true;
        if (!m_spDiscoveryEngine) {
            m_spDiscoveryEngine = std::make_shared<COrluneStudentDiscoveryEngine>(spData);
            m_spDiscoveryEngine->Advise(shared_from_this());
            result = m_spDiscoveryEngine->Start();
            if (!result) {
                orlune::LogWarning("CStudentController::Start() - Discovery engine did not start");
            }
        }
        if (!m_spConnectorManager) {
            m_spConnectorManager = std::make_shared<COrluneStudentClassConnectorManager>(spData);
            m_spConnectorManager->Advise(shared_from_this());
        }
        return result;
    });
}

bool CStudentController::Stop() {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bStarted) {
            return true;
        }
        m_bStarted = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
            StopRejoinClassroomsThread();
        }
        bool result = true;
        if (m_spDiscoveryEngine) {
            result = m_spDiscoveryEngine->Stop();
            m_spDiscoveryEngine->Unadvise(shared_from_this());
        }
        if (m_spConnectorManager) {
            // A dispatch under way still holds this controller; once it has
            // ended, our owner's release is the last one, on its own thread.
            m_spConnectorManager->UnadviseAndWait(shared_from_this());
        }
        // Not under the state mutex: a worker may be waiting for it.
        if (m_spDiscoveryQueue) {
            m_spDiscoveryQueue->Stop(true);
        }
        if (m_spClassroomQueue) {
            m_spClassroomQueue->Stop(true);
        }
        {
            // Dropped with the queue.
            std::lock_guard<std::mutex> lock(m_frameMutex);
            m_spWaitingFrame.reset();
        }
        orlune::LogInfo(std::string("StudentController ") +
                        (result ? "stopped successfully." : "stopped with failure."));
        return result;
    });
}

bool CStudentController::IsConnected() const {
    if (!m_bStarted) {
        orlune::LogWarning("CStudentController::IsConnected - controller is not started.");
        return false;
    }
    return m_eConnectionState == orlune::eConnected;
}

bool CStudentController::IsDisconnected() const {
    if (!m_bStarted) {
        orlune::LogWarning("CStudentController::IsDisconnected - controller is not started.");
        return false;
    }
    return m_eConnectionState == orlune::eDisconnected;
}

std::string CStudentController::GetConnectionState() const {
    return std::string(" [current state is ") + COrluneConnectionState::NameOf(m_eConnectionState.load()) + "].";
}

bool CStudentController::GetStudentData(std::shared_ptr<IStudentDataRequest>& spData) const {
    spData = m_wpStudentData.lock();
    return spData != nullptr;
}

bool CStudentController::GetClassroomManager(std::shared_ptr<IOrluneClassroomManager>& spManager) const {
    spManager = m_wpClassroomManager.lock();
    return spManager != nullptr;
}

bool CStudentController::GetClassroomEvents(std::shared_ptr<IStudentClassroomEvents>& spEvents) const {
    spEvents = m_wpClassroomEvents.lock();
    return spEvents != nullptr;
}

void CStudentController::SetConnectionState(orlune::ConnectionState eState) {
    // Test, store and report are one step, so reports keep the order of the
    // changes whichever threads make them.
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    if (m_eConnectionState == eState) {
        return;
    }
    if (m_eConnectionState == orlune::eDisconnected) {
        ++m_nSession;
    }
    m_eConnectionState = eState;
    { std::lock_guard<std::mutex> wait(m_waitMutex); }
    m_cvStateChanged.notify_all();
    std::shared_ptr<IStudentClassroomEvents> spEvents;
    if (GetClassroomEvents(spEvents)) {
        spEvents->OnStateChanged(eState);
    } else {
        orlune::LogError("CStudentController::SetConnectionState - null classroom events handler.");
    }
}

bool CStudentController::WaitUntilDisconnected(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_waitMutex);
    return m_cvStateChanged.wait_for(lock, timeout, [&] { return m_eConnectionState == orlune::eDisconnected; });
}

bool CStudentController::OnDiscoveryMessageReceived(const MessagePtr& message) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bStarted) {
            return true;
        }
        if (!message) {
            orlune::LogWarning("Null spMessage in CStudentController::OnDiscoveryMessageReceived.");
            return false;
        }
        m_spDiscoveryQueue->AddMessage(message);
        return true;
    });
}

bool CStudentController::OnClassroomMessageReceived(const MessagePtr& message) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bStarted) {
            return true;
        }
        if (!message) {
            orlune::LogWarning("Null spMessage in CStudentController::OnClassroomMessageReceived.");
            return false;
        }
        const auto type = message->GetMsgType();
        if (type == orlune::eEventUpdateFrame) {
            QueueDemoFrame(message);
            return true;
        }
        m_spClassroomQueue->AddMessage(message);
        if (type == orlune::eDemoStop || type == orlune::eDemoStart) {
            // Later frames queue behind it, never in the place of one before.
            std::lock_guard<std::mutex> lock(m_frameMutex);
            m_spWaitingFrame.reset();
        }
        if (type == orlune::eDemoStop) {
            // Frames and cursor moves still queued ahead of the stop are
            // dropped by their handlers instead of being shown.
            m_bDemoRunning = false;
        }
        return true;
    });
}

bool CStudentController::QueueDemoFrame(const MessagePtr& message) {
    auto spFrame = std::dynamic_pointer_cast<COrluneEventUpdateFrame>(message);
    if (!spFrame) {
        return false;
    }
    // Declared before the lock: the replaced picture is freed after it.
    std::unique_ptr<IOrluneImage> pReplaced;
    std::lock_guard<std::mutex> lock(m_frameMutex);
    if (m_spWaitingFrame) {
        pReplaced = std::exchange(m_spWaitingFrame->m_pImage, std::move(spFrame->m_pImage));
        return true;
    }
    if (!m_spClassroomQueue->AddMessage(spFrame)) {
        return false;
    }
    m_spWaitingFrame = std::move(spFrame);
    return true;
}

void CStudentController::ProcessDiscoveryMessageQueue(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        if (!m_bStarted || !message) {
            return;
        }
        switch (message->GetMsgType()) {
            case orlune::eTeacherAnnounce:
                OnMsgTeacherAnnounce(message);
                break;
            case orlune::eTeacherLeaving:
                OnMsgTeacherLeaving(message);
                break;
            case orlune::eTeacherConnectRequest:
                OnMsgTeacherConnectRequest(message);
                break;
            case orlune::eEventNetworkError:
                OnMsgNetworkError(message);
                break;
            default:
                break;
        }
    });
}

void CStudentController::ProcessClassroomMessageQueue(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        if (!m_bStarted || !message) {
            return;
        }
        switch (message->GetMsgType()) {
            case orlune::eBlankScreenText:
                OnMsgBlankScreenStartText(message);
                break;
            case orlune::eBlankScreenImage:
                OnMsgBlankScreenStartImage(message);
                break;
            case orlune::eBlankScreenStop:
                OnMsgBlankScreenStop(message);
                break;
            case orlune::eWebFilterStart:
                OnMsgBlockBrowserStart(message);
                break;
            case orlune::eWebFilterStop:
                OnMsgBlockBrowserStop(message);
                break;
            case orlune::eFrameRequest:
                OnMsgFrameRequest(message);
                break;
            case orlune::eLiveViewStart:
                OnMsgLiveViewStart(message);
                break;
            case orlune::eLiveViewStop:
                OnMsgLiveViewStop(message);
                break;
            case orlune::eDemoStart:
                OnMsgDemoStart(message);
                break;
            case orlune::eDemoStop:
                OnMsgDemoStop(message);
                break;
            case orlune::eDemoSetPreferences:
                OnMsgDemoChanged(message);
                break;
            case orlune::eDemoMoveCursor:
                OnMsgDemoMoveCursor(message);
                break;
            case orlune::eRemoteControlStart:
                OnMsgRemoteControlStart(message);
                break;
            case orlune::eRemoteControlStop:
                OnMsgRemoteControlStop(message);
                break;
            case orlune::eRemoteControlHookCommand:
                OnMsgRemoteControlHookCommand(message);
                break;
            case orlune::eShowcaseStart:
                OnMsgShowcaseStart(message);
                break;
            case orlune::eShowcaseStop:
                OnMsgShowcaseStop(message);
                break;
            case orlune::eDataContainer:
                OnMsgDataContainer(message);
                break;
            case orlune::eControl:
                OnMsgControl(message);
                break;
            case orlune::eEventLocal:
                OnEventLocal(message);
                break;
            case orlune::eEventNetworkError:
                OnMsgNetworkError(message);
                break;
            case orlune::eEventConnectionState:
                OnEventConnectionState(message);
                break;
            case orlune::eEventStudentDismissed:
                OnMsgStudentDismissed(message);
                break;
            case orlune::eEventUpdateFrame:
                OnEventUpdateFrame(message);
                break;
            default:
                break;
        }
    });
}
