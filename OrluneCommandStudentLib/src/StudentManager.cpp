#include "StudentManager.h"

#include "OrluneAppTracker.h"
#include "OrluneClassroomManagerFactory.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "StudentController.h"

CStudentManager::CStudentManager(const std::shared_ptr<IStudentDataRequest>& spStudentData,
                                 const std::shared_ptr<IStudentClassroomEvents>& spClassroomEvents,
                                 orlune::ClassroomManagerType eType,
                                 std::shared_ptr<IOrluneClassroomManager>& spClassroomManager,
                                 CStudentManagerSettings settings)
    : m_wpStudentData(spStudentData), m_wpClassroomEvents(spClassroomEvents), m_settings(std::move(settings)) {
    m_spClassroomManager = COrluneClassroomManagerFactory::Create(eType);
    if (m_spClassroomManager) {
        spClassroomManager = m_spClassroomManager;
    } else {
        orlune::LogError("CStudentManager - can't create entity manager.");
    }
    m_pAppTracker = std::make_unique<CAppTracker>(m_wpStudentData.lock(), m_settings.tracker);
}

CStudentManager::~CStudentManager() {
    Stop();
    // Waits for the last analytics request still in flight.
    m_pAppTracker.reset();
}

bool CStudentManager::Start() {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_spStudentController) {
            auto spController = std::make_shared<CStudentController>(m_wpStudentData.lock(), m_wpClassroomEvents.lock(),
                                                                     m_spClassroomManager);
            if (!spController->Start()) {
                // Kept, it would make every later Start succeed without ever
                // listening for classrooms again.
                spController->Stop();
                orlune::LogError("CStudentManager::Start - the student controller did not start.");
                return false;
            }
            m_spStudentController = std::move(spController);
        }
        StartRefreshClassroomsThread();
        return true;
    });
}

bool CStudentManager::Stop() {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_spStudentController) {
            return true;
        }
        StopRefreshClassroomsThread();
        // The leave runs on the controller's queue, which its Stop ends:
        // without the wait the teacher would never hear of it.
        if (LeaveClassroom() && !m_spStudentController->WaitUntilDisconnected(m_settings.leaveWait)) {
            orlune::LogWarning("CStudentManager::Stop - the classroom was not left in time.");
        }
        const bool result = m_spStudentController->Stop();
        m_spStudentController.reset();
        return result;
    });
}

bool CStudentManager::JoinClassroom(const std::string& strClassroomId) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_spStudentController) {
            orlune::LogError("CStudentManager::JoinClassroom - invalid student controller.");
            return false;
        }
        return m_spStudentController->Connect(strClassroomId);
    });
}

bool CStudentManager::LeaveClassroom() {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_spStudentController) {
            orlune::LogError("CStudentManager::LeaveClassroom - invalid student controller.");
            return false;
        }
        return m_spStudentController->Disconnect();
    });
}

bool CStudentManager::RequestConnection(const std::string& strClassroomCode) const {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_spStudentController) {
            orlune::LogError("CStudentManager::RequestConnection - invalid student controller.");
            return false;
        }
        return m_spStudentController->RequestConnection(strClassroomCode);
    });
}

bool CStudentManager::SendData(std::uint16_t nType, const std::uint8_t* pData, std::uint32_t nSize) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_spStudentController) {
            orlune::LogError("CStudentManager::SendData - invalid student controller.");
            return false;
        }
        return m_spStudentController->SendData(nType, pData, nSize);
    });
}

bool CStudentManager::RecordHitEvent(const orlune::q_string& strCategory, const orlune::q_string& strAction,
                                     const orlune::q_string& strLabel, std::uint32_t nValue) const {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_pAppTracker) {
            orlune::LogError("CStudentManager::RecordHitEvent - invalid analytics tracker");
            return false;
        }
        return m_pAppTracker->RecordHitEvent(strCategory, strAction, strLabel, nValue);
    });
}

void CStudentManager::StartRefreshClassroomsThread() {
    ORLUNE_GUARDED_VOID([&] {
        if (m_threadRefreshClassrooms.joinable()) {
            return;
        }
        m_bStopRefreshClassrooms = false;
        m_threadRefreshClassrooms = std::thread([this] { DoRefreshClassroomsThread(); });
    });
}

void CStudentManager::StopRefreshClassroomsThread() {
    ORLUNE_GUARDED_VOID([&] {
        if (!m_threadRefreshClassrooms.joinable()) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_refreshMutex);
            m_bStopRefreshClassrooms = true;
        }
        m_cvRefresh.notify_all();
        m_threadRefreshClassrooms.join();
    });
}

void CStudentManager::DoRefreshClassroomsThread() {
    ORLUNE_GUARDED_VOID([&] {
        std::unique_lock<std::mutex> lock(m_refreshMutex);
        while (!m_bStopRefreshClassrooms) {
            lock.unlock();
            if (m_spStudentController) {
                m_spStudentController->RefreshClassrooms(
                    static_cast<std::uint64_t>(m_settings.maxClassroomAge.count()));
            } else {
                orlune::LogError("CStudentManager::DoRefreshClassroomsThread - invalid student controller.");
            }
            lock.lock();
            m_cvRefresh.wait_for(lock, m_settings.refreshInterval, [&] { return m_bStopRefreshClassrooms.load(); });
        }
    });
}

std::shared_ptr<IStudentManager> CreateStudentManager(const std::shared_ptr<IStudentDataRequest>& spStudentData,
                                                      const std::shared_ptr<IStudentClassroomEvents>& spClassroomEvents,
                                                      orlune::ClassroomManagerType eType,
                                                      std::shared_ptr<IOrluneClassroomManager>& spClassroomManager,
                                                      const CStudentManagerSettings& settings) {
    return ORLUNE_GUARDED(std::shared_ptr<IStudentManager>(), [&] {
        auto spManager =
            std::make_shared<CStudentManager>(spStudentData, spClassroomEvents, eType, spClassroomManager, settings);
        if (!spManager) {
            spClassroomManager.reset();
            orlune::LogError("CreateStudentManager - failed to create student manager.");
            return std::shared_ptr<IStudentManager>();
        }
        return std::shared_ptr<IStudentManager>(spManager);
    });
}
