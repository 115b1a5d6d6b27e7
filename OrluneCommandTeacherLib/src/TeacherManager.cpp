#include "TeacherManager.h"

#include <utility>

#include "OrluneAppTracker.h"
#include "OrluneClassroomManagerFactory.h"
#include "OrluneFeatureManagerImpl.h"
#include "OrluneGuard.h"
#include "OrluneHelpersImpl.h"
#include "OrluneLogger.h"
#include "TeacherController.h"

namespace {

std::string ManagerText(const char* pszOperation, const char* pszWhat) {
    return std::string("CTeacherManager::") + pszOperation + " - " + pszWhat;
}

}  // namespace

CTeacherManager::CTeacherManager(const std::shared_ptr<ITeacherDataRequest>& spTeacherData,
                                 const std::shared_ptr<ITeacherClassroomEvents>& spClassroomEvents,
                                 orlune::ClassroomManagerType eType,
                                 std::shared_ptr<IOrluneClassroomManager>& spClassroomManager,
                                 std::shared_ptr<IOrluneFeatureManager>& spFeatureManager,
                                 std::shared_ptr<IOrluneDiscoveryManager>& spDiscoveryManager,
                                 const CTeacherManagerSettings& settings)
    : m_wpTeacherData(spTeacherData), m_wpClassroomEvents(spClassroomEvents) {
    m_spClassroomManager = COrluneClassroomManagerFactory::Create(eType);
    if (m_spClassroomManager) {
        spClassroomManager = m_spClassroomManager;
    } else {
        orlune::LogError("CTeacherManager - can't create entity manager.");
    }
    m_spFeatureManager = std::make_shared<COrluneFeatureManagerImpl>();
    spFeatureManager = m_spFeatureManager;
    m_spDiscoveryManager =
        std::make_shared<COrluneDiscoveryManager>(settings.fnMakeDnsSdBackend, settings.resolveTimeout);
    spDiscoveryManager = m_spDiscoveryManager;
    m_pAppTracker = std::make_unique<CAppTracker>(m_wpTeacherData.lock(), settings.tracker);
}

CTeacherManager::~CTeacherManager() {
    Stop(false);
    m_spDiscoveryManager.reset();
    m_spFeatureManager.reset();
    m_spClassroomManager.reset();
    // Waits for the last analytics request still in flight.
    m_pAppTracker.reset();
}

bool CTeacherManager::Start() {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_spTeacherController) {
            return true;
        }
        auto spController = std::make_shared<CTeacherController>(m_wpTeacherData.lock(), m_wpClassroomEvents.lock(),
                                                                 m_spClassroomManager);
        if (!spController->Start()) {
            // Kept, it would make every later Start succeed while nothing
            // runs, and the classroom could never be started.
            spController->Stop(true);
            orlune::LogError("CTeacherManager::Start - the teacher controller did not start.");
            return false;
        }
        m_spTeacherController = std::move(spController);
        return true;
    });
}

bool CTeacherManager::Stop(bool bSilently) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return StopLocked(bSilently);
    });
}

bool CTeacherManager::StopLocked(bool bSilently) {
    if (!m_spTeacherController) {
        return true;
    }
    // Moved out first: the controller is gone even when its stop throws.
    const auto spController = std::exchange(m_spTeacherController, nullptr);
    return spController->Stop(bSilently);
}

bool CTeacherManager::IsClassroomStarted() const {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_spTeacherController) {
            orlune::LogError(ManagerText("IsClassroomStarted", "invalid teacher controller."));
            return false;
        }
        return m_spTeacherController->IsClassroomStarted();
    });
}

bool CTeacherManager::IsClassroomStopped() const {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_spTeacherController) {
            orlune::LogError(ManagerText("IsClassroomStopped", "invalid teacher controller."));
            return false;
        }
        return m_spTeacherController->IsClassroomStopped();
    });
}

bool CTeacherManager::StartClassroom(std::string strClassroomId) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_spTeacherController) {
            orlune::LogError(ManagerText("StartClassroom", "invalid teacher controller."));
            return false;
        }
        if (m_spTeacherController->IsClassroomStartedEx()) {
            orlune::LogError(ManagerText("StartClassroom", "classroom is started / starting."));
            return false;
        }
        std::shared_ptr<IOrluneEntityClassroom> spClassroom;
        const bool bStarted = m_spTeacherController->StartClassroom(strClassroomId, m_spFeatureManager, spClassroom);
        // Even after a failed start: features made from now on must not reach
        // the classroom of an earlier run.
        bool bInitialized = false;
        if (m_spFeatureManager) {
            bInitialized = m_spFeatureManager->Initialize(spClassroom, shared_from_this());
        }
        return bStarted && bInitialized;
    });
}

bool CTeacherManager::StopClassroom() {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_spTeacherController) {
            orlune::LogError(ManagerText("StopClassroom", "invalid teacher controller."));
            return false;
        }
        if (!m_spTeacherController->IsClassroomStartedEx()) {
            orlune::LogWarning(ManagerText("StopClassroom", "classroom is stopped / stopping."));
            return false;
        }
        return m_spTeacherController->StopClassroom();
    });
}

bool CTeacherManager::GetStartedClassroomId(std::string& strClassroomId) const {
    strClassroomId.clear();
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_spTeacherController) {
            orlune::LogError(ManagerText("GetStartedClassroomId", "invalid teacher controller."));
            return false;
        }
        if (!m_spTeacherController->IsClassroomStarted()) {
            return false;
        }
        return m_spTeacherController->GetStartedClassroomId(strClassroomId);
    });
}

bool CTeacherManager::Dismiss(std::string strClassroomId, std::string strUserId, orlune::DismissReason eReason) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_spTeacherController) {
            orlune::LogError(ManagerText("Dismiss", "invalid teacher controller."));
            return false;
        }
        return m_spTeacherController->Dismiss(strClassroomId, strUserId, eReason);
    });
}

std::shared_ptr<CTeacherController> CTeacherManager::StartedController(const char* pszOperation) const {
    if (!m_spTeacherController) {
        orlune::LogError(ManagerText(pszOperation, "invalid teacher controller."));
        return {};
    }
    if (!m_spTeacherController->IsClassroomStarted()) {
        orlune::LogError(ManagerText(pszOperation, "classroom isn't started."));
        return {};
    }
    return m_spTeacherController;
}

bool CTeacherManager::SendData(std::vector<std::shared_ptr<IOrluneEntityUser>> vecUsers, orlune::q_uint16 nDataType,
                               const void* pData, orlune::q_uint32 nSize) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto spController = StartedController("SendData");
        return spController && spController->SendData(vecUsers, nDataType, pData, nSize);
    });
}

bool CTeacherManager::StartCommand(std::shared_ptr<IOrluneFeature> spFeature,
                                   std::vector<std::shared_ptr<IOrluneEntityUser>> vecUsers) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto spController = StartedController("StartCommand");
        return spController && spController->StartCommand(spFeature, vecUsers);
    });
}

bool CTeacherManager::StopCommand(std::shared_ptr<IOrluneFeature> spFeature) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto spController = StartedController("StopCommand");
        return spController && spController->StopCommand(spFeature);
    });
}

void CTeacherManager::SetThumbnailSize(int nWidth, int nHeight) {
    ORLUNE_GUARDED_VOID([&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (const auto spController = StartedController("SetThumbnailSize")) {
            spController->SetThumbnailSize(nWidth, nHeight);
        }
    });
}

std::shared_ptr<IOrluneHelpers> CTeacherManager::GetOrluneHelpers() const {
    return ORLUNE_GUARDED(std::shared_ptr<IOrluneHelpers>(),
                          [] { return std::shared_ptr<IOrluneHelpers>(std::make_shared<COrluneHelpersImpl>()); });
}

bool CTeacherManager::RecordHitEvent(const orlune::q_string& strCategory, const orlune::q_string& strAction,
                                     const orlune::q_string& strLabel, std::uint32_t nValue) const {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_pAppTracker) {
            orlune::LogError("CTeacherManager::RecordHitEvent - invalid analytics tracker");
            return false;
        }
        return m_pAppTracker->RecordHitEvent(strCategory, strAction, strLabel, nValue);
    });
}

std::shared_ptr<ITeacherManager> CreateTeacherManager(const std::shared_ptr<ITeacherDataRequest>& spTeacherData,
                                                      const std::shared_ptr<ITeacherClassroomEvents>& spClassroomEvents,
                                                      orlune::ClassroomManagerType eType,
                                                      std::shared_ptr<IOrluneClassroomManager>& spClassroomManager,
                                                      std::shared_ptr<IOrluneFeatureManager>& spFeatureManager,
                                                      std::shared_ptr<IOrluneDiscoveryManager>& spDiscoveryManager,
                                                      const CTeacherManagerSettings& settings) {
    return ORLUNE_GUARDED(std::shared_ptr<ITeacherManager>(), [&] {
        auto spManager = std::make_shared<CTeacherManager>(spTeacherData, spClassroomEvents, eType, spClassroomManager,
                                                           spFeatureManager, spDiscoveryManager, settings);
        return std::shared_ptr<ITeacherManager>(spManager);
    });
}
