#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "IBaseAnalytics.h"
#include "IOrluneClassroomManager.h"
#include "IStudentClassroomEvents.h"
#include "IStudentDataRequest.h"
#include "IStudentManager.h"
#include "OrluneAppTrackerSettings.h"
#include "OrluneCommandStudentLimits.h"
#include "OrluneRepositoryTypes.h"

class CAppTracker;
class CStudentController;

// How the student manager paces itself. Production uses the defaults; tests
// and the lab shorten them and point analytics at a server of their own.
struct CStudentManagerSettings {
    CAppTrackerSettings tracker;
    // Pause between two classroom refreshes, and the age past which an
    // announced classroom is dropped.
    std::chrono::milliseconds refreshInterval = orlune::limits::kClassroomRefreshInterval;
    std::chrono::milliseconds maxClassroomAge = orlune::limits::kClassroomMaxAge;
    // How long Stop waits for the classroom it leaves to be left.
    std::chrono::milliseconds leaveWait = orlune::limits::kLeaveWait;
};

// The student core's facade: owns the transient classroom repository, the
// analytics tracker and, between Start and Stop, the student controller and
// the classroom-refresh thread; everything else goes to the controller.
//
// - Start makes and starts a controller. One whose start failed is stopped
//   and dropped (false), so that the next Start tries again; only a running
//   controller gets the refresh thread.
// - Stop ends the refresh thread, leaves a joined classroom and waits, at
//   most settings.leaveWait, until it is left (its DomainDisconnect written),
//   then stops and releases the controller.
// - No lock of its own: the application calls it from one thread. The
//   refresh thread reads the controller, which is set before the thread
//   starts and released only after it is joined.
class CStudentManager : public IStudentManager, public IBaseAnalytics {
public:
    CStudentManager(const std::shared_ptr<IStudentDataRequest>& spStudentData,
                    const std::shared_ptr<IStudentClassroomEvents>& spClassroomEvents,
                    orlune::ClassroomManagerType eType, std::shared_ptr<IOrluneClassroomManager>& spClassroomManager,
                    CStudentManagerSettings settings = {});
    ~CStudentManager() override;

    CStudentManager(const CStudentManager&) = delete;
    CStudentManager& operator=(const CStudentManager&) = delete;

    bool Start() override;
    bool Stop() override;
    bool JoinClassroom(const std::string& strClassroomId) override;
    bool LeaveClassroom() override;
    bool RequestConnection(const std::string& strClassroomCode) const override;
    bool SendData(std::uint16_t nType, const std::uint8_t* pData, std::uint32_t nSize) override;

    bool RecordHitEvent(const orlune::q_string& strCategory, const orlune::q_string& strAction,
                        const orlune::q_string& strLabel, std::uint32_t nValue) const override;

private:
    void StartRefreshClassroomsThread();
    void StopRefreshClassroomsThread();
    void DoRefreshClassroomsThread();

    std::weak_ptr<IStudentDataRequest> m_wpStudentData;
    std::weak_ptr<IStudentClassroomEvents> m_wpClassroomEvents;
    std::shared_ptr<CStudentController> m_spStudentController;
    std::shared_ptr<IOrluneClassroomManager> m_spClassroomManager;
    std::thread m_threadRefreshClassrooms;
    std::atomic<bool> m_bStopRefreshClassrooms{false};
    std::mutex m_refreshMutex;
    std::condition_variable m_cvRefresh;
    CStudentManagerSettings m_settings;
    std::unique_ptr<CAppTracker> m_pAppTracker;
};

// Makes the student core for the application (the student application
// passes the transient repository type); null when it could not be made.
// The repository out-parameter receives the manager's repository, or keeps
// its value when none could be made.
std::shared_ptr<IStudentManager> CreateStudentManager(const std::shared_ptr<IStudentDataRequest>& spStudentData,
                                                      const std::shared_ptr<IStudentClassroomEvents>& spClassroomEvents,
                                                      orlune::ClassroomManagerType eType,
                                                      std::shared_ptr<IOrluneClassroomManager>& spClassroomManager,
                                                      const CStudentManagerSettings& settings = {});
