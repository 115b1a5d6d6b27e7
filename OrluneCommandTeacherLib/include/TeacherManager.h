#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IBaseAnalytics.h"
#include "IOrluneClassroomManager.h"
#include "IOrluneDiscoveryManager.h"
#include "IOrluneFeatureManager.h"
#include "ITeacherClassroomEvents.h"
#include "ITeacherDataRequest.h"
#include "ITeacherManager.h"
#include "OrluneAppTrackerSettings.h"
#include "OrluneDiscoveryManager.h"
#include "OrluneRepositoryTypes.h"

class CAppTracker;
class CTeacherController;

// What the teacher manager builds its parts with. Production uses the
// defaults; tests and the lab point analytics at a server of their own and
// give the network browser a backend they drive.
struct CTeacherManagerSettings {
    CAppTrackerSettings tracker;
    // Empty: the network browser talks to the Avahi daemon.
    COrluneDiscoveryManager::BackendFactory fnMakeDnsSdBackend;
    std::chrono::milliseconds resolveTimeout = orlune::limits::kServiceResolveTimeout;
};

// The teacher core's facade: owns the classroom repository, the feature
// manager, the network browser's discovery manager, the analytics tracker
// and, between Start and Stop, the teacher controller; everything else is
// checked and forwarded to the controller.
//
// - Start makes and starts a controller. One whose start failed is stopped
//   and dropped (false), so that the next Start tries again instead of
//   reporting a controller that never ran as started.
// - Stop stops the controller and releases it; a later Start makes a fresh
//   one. Releasing the manager stops it first.
// - One non-recursive mutex is held for the whole of every operation but
//   GetOrluneHelpers, the call into the controller included, so nothing
//   reached from inside an operation may call the manager back on the same
//   thread: a dismissal takes the student out of the features, which must
//   not stop a command through the manager there and then (a feature that
//   has to, does it later from a thread of its own). Stop joins the
//   controller's queue threads under the mutex: it must not be called from
//   a thread one of their handlers waits for.
//
// Always held by shared pointers (CreateTeacherManager): the feature manager
// is handed the manager from shared_from_this.
class CTeacherManager : public ITeacherManager,
                        public IBaseAnalytics,
                        public std::enable_shared_from_this<CTeacherManager> {
public:
    // Fills each out-parameter with the part it made, or leaves it as it
    // was when that part could not be made.
    CTeacherManager(const std::shared_ptr<ITeacherDataRequest>& spTeacherData,
                    const std::shared_ptr<ITeacherClassroomEvents>& spClassroomEvents,
                    orlune::ClassroomManagerType eType, std::shared_ptr<IOrluneClassroomManager>& spClassroomManager,
                    std::shared_ptr<IOrluneFeatureManager>& spFeatureManager,
                    std::shared_ptr<IOrluneDiscoveryManager>& spDiscoveryManager,
                    const CTeacherManagerSettings& settings = {});
    ~CTeacherManager() override;

    CTeacherManager(const CTeacherManager&) = delete;
    CTeacherManager& operator=(const CTeacherManager&) = delete;

    bool Start() override;
    bool Stop(bool bSilently) override;
    bool IsClassroomStarted() const override;
    bool IsClassroomStopped() const override;
    bool StartClassroom(std::string strClassroomId) override;
    bool StopClassroom() override;
    bool GetStartedClassroomId(std::string& strClassroomId) const override;
    bool Dismiss(std::string strClassroomId, std::string strUserId, orlune::DismissReason eReason) override;
    bool SendData(std::vector<std::shared_ptr<IOrluneEntityUser>> vecUsers, orlune::q_uint16 nDataType,
                  const void* pData, orlune::q_uint32 nSize) override;
    bool StartCommand(std::shared_ptr<IOrluneFeature> spFeature,
                      std::vector<std::shared_ptr<IOrluneEntityUser>> vecUsers) override;
    bool StopCommand(std::shared_ptr<IOrluneFeature> spFeature) override;
    void SetThumbnailSize(int nWidth, int nHeight) override;
    std::shared_ptr<IOrluneHelpers> GetOrluneHelpers() const override;

    bool RecordHitEvent(const orlune::q_string& strCategory, const orlune::q_string& strAction,
                        const orlune::q_string& strLabel, std::uint32_t nValue) const override;

private:
    // Under m_mutex: the controller when it exists and its classroom is
    // Started; otherwise logs "<operation> - invalid teacher controller." or
    // "<operation> - classroom isn't started." and gives an empty pointer.
    std::shared_ptr<CTeacherController> StartedController(const char* pszOperation) const;
    bool StopLocked(bool bSilently);

    mutable std::mutex m_mutex;
    std::weak_ptr<ITeacherDataRequest> m_wpTeacherData;
    std::weak_ptr<ITeacherClassroomEvents> m_wpClassroomEvents;
    std::shared_ptr<CTeacherController> m_spTeacherController;
    std::shared_ptr<IOrluneClassroomManager> m_spClassroomManager;
    std::shared_ptr<IOrluneFeatureManager> m_spFeatureManager;
    std::shared_ptr<IOrluneDiscoveryManager> m_spDiscoveryManager;
    std::unique_ptr<CAppTracker> m_pAppTracker;
};

// Makes the teacher core for the application (which passes the persisted
// repository type); null when it could not be made. The three
// out-parameters receive the parts the manager built for the application.
std::shared_ptr<ITeacherManager> CreateTeacherManager(const std::shared_ptr<ITeacherDataRequest>& spTeacherData,
                                                      const std::shared_ptr<ITeacherClassroomEvents>& spClassroomEvents,
                                                      orlune::ClassroomManagerType eType,
                                                      std::shared_ptr<IOrluneClassroomManager>& spClassroomManager,
                                                      std::shared_ptr<IOrluneFeatureManager>& spFeatureManager,
                                                      std::shared_ptr<IOrluneDiscoveryManager>& spDiscoveryManager,
                                                      const CTeacherManagerSettings& settings = {});
