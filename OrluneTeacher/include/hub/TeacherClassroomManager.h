#pragma once

#include <functional>
#include <memory>
#include <string>

#include "IOrluneClassroomManager.h"
#include "IOrluneDiscoveryManager.h"
#include "IOrluneFeatureManager.h"
#include "ITeacherClassroomEvents.h"
#include "ITeacherManager.h"
#include "queue/OrluneNotificationCenter.h"
#include "hub/TeacherClassroomActionsDelegate.h"
#include "hub/TeacherClassroomManagerDelegate.h"
#include "app/TeacherData.h"
#include "hub/TeacherDemoDisplay.h"
#include "app/TeacherPreferences.h"

class IDemoData;
class IOrluneImage;

namespace orlune {

class CTeacherClassroomEventsImpl;
class CTeacherDiscoveryEventsImpl;

// What making the teacher core hands back: the manager and the three objects
// it built for the application. An empty manager means it failed.
struct CTeacherCore {
    std::shared_ptr<ITeacherManager> spTeacherManager;
    std::shared_ptr<IOrluneClassroomManager> spClassroomManager;
    std::shared_ptr<IOrluneFeatureManager> spFeatureManager;
    std::shared_ptr<IOrluneDiscoveryManager> spDiscoveryManager;
};
using TeacherCoreFactory =
    std::function<CTeacherCore(const std::shared_ptr<ITeacherDataRequest>&,
                               const std::shared_ptr<ITeacherClassroomEvents>&, ClassroomManagerType)>;

// The hub of the teacher application: the one object that talks to the
// teacher core. It makes and starts the core, keeps the classroom, feature
// and discovery managers the core hands out (weakly, locked for each use),
// serves the windows through the two delegate interfaces and turns what the
// core reports into notifications on the notification centre.
//
// Main thread only: the windows call it there and the event bridge moves
// every core event there first. Calls into the core are made from the main
// thread. Every operation that needs a part the core did not provide logs
// its ERROR line and returns its empty result.
class TeacherClassroomManager : public TeacherClassroomActionsDelegate,
                                public TeacherClassroomManagerDelegate,
                                public std::enable_shared_from_this<TeacherClassroomManager> {
public:
    struct CDependencies {
        TeacherCoreFactory coreFactory;
        std::shared_ptr<CTeacherPreferences> spPreferences;
        CTeacherBuildInfo buildInfo;
        // Null: the process's demo display window, opening where
        // demoWindowOrigin says.
        std::shared_ptr<ITeacherDemoDisplay> spDemoDisplay;
        CTeacherDemoDisplay::Origin demoWindowOrigin;
        // Null: the default centre.
        std::shared_ptr<COrluneNotificationCenter> spCenter;
    };

    // Makes the hub and starts the core (a failure there is logged, the hub
    // is made all the same).
    static std::shared_ptr<TeacherClassroomManager> Create(CDependencies dependencies);
    ~TeacherClassroomManager() override;

    bool startTeacherManager();
    // Stops the core (not silently) and releases it, then the discovery
    // bridge, the event bridge and the data provider.
    void uninit();

    void setLiveViewWindows(std::shared_ptr<ITeacherLiveViewWindows> spWindows);
    std::shared_ptr<COrluneNotificationCenter> GetNotificationCenter() const { return m_spCenter; }
    std::shared_ptr<ITeacherDataRequest> GetTeacherData() const;

    // From the event bridge.
    void onStatusChanged(int nState);
    void onStudentJoin(const std::shared_ptr<IOrluneEntityUser>& spUser);
    void onStudentLeave(const std::shared_ptr<IOrluneEntityUser>& spUser);
    // A windowed demo: the showcase shown to the teacher, titled with the
    // presenting student's name.
    void demoStarted(const std::shared_ptr<IDemoData>& spData);
    void demoStopped();
    bool updateDemoFrame(const std::shared_ptr<IOrluneImage>& spFrame);
    void setDemoCursorAtX(std::int16_t x, std::int16_t y);
    bool isDemoStopped();

    // TeacherClassroomActionsDelegate
    bool startClassroom(const QString& strClassroomId) override;
    void stopClassroom() override;
    void setDemoActive(bool bActive, int nDisplayOption, std::int64_t nCaptureSourceIndex) override;
    void setLiveViewActive(bool bActive) override;
    void setShowcaseActive(bool bActive) override;
    void setRemoteControlActive(bool bActive) override;
    void setBlankScreenActive(bool bActive) override;
    void stop() override;
    void setBlockWebActive(bool bActive) override;
    void setStudentIsSelected(bool bSelected, const QString& strStudentId, const QString& strClassroomId) override;
    void computerShutdown() override;
    void computerRestart() override;
    void computerLogOff() override;
    void wakeOnLAN() override;
    void setThumbnailSize(int nWidth, int nHeight) override;
    int getThumbnailZoomLevel() override;
    void setThumbnailZoomLevel(int nLevel) override;
    void startNetworkDiscovery() override;
    void stopNetworkDiscovery() override;
    QString getTeacherMachineName() override;
    bool IsDemoActive() override;
    bool IsFullScreenDemoActive() override;
    bool IsWindowedDemoActive() override;
    bool IsShowcaseActive() override;
    bool IsLiveViewActive() override;
    bool IsAttentionActive() override;
    bool IsLockWebActive() override;
    void recordHitEvent(const QString& strCategory, const QString& strAction, const QString& strLabel,
                        int nValue) override;

    // TeacherClassroomManagerDelegate
    QString newClassroom(const QString& strName, bool bUsePassword, const QString& strPassword,
                         const QString& strDescription, bool bMakeDefault, bool bGlobal, bool bOpenEnrollment) override;
    bool openClassroom(const QString& strClassroomId, bool bStopFirst) override;
    bool updateClassroom(const QString& strClassroomId, const QString& strName, const QString& strPassword,
                         const QString& strDescription, bool bMakeDefault, bool bGlobal, bool bOpenEnrollment) override;
    void deleteClassroom(const QString& strClassroomId) override;
    void refreshClassrooms() override;
    QVariantList getClassroomList() override;
    QString getDefaultClassroomId() override;
    bool addStudentToClassroom(const QString& strClassroomId, QVariantMap& mapStudent) override;
    bool removeStudentFromClassroom(const QString& strClassroomId, const QVariantMap& mapStudent, int nReason) override;
    bool saveClassroomToStorage(const QString& strClassroomId) override;
    std::uint32_t getClassroomStudentsCount(const QString& strClassroomId) override;
    std::shared_ptr<IOrluneEntityClassroom> getClassroom(const QString& strClassroomId) override;

    // Internal, public for the tests.
    std::shared_ptr<IOrluneFeature> GetOrluneFeature(FeatureType eType);
    QString showcaseWindowTitle();
    static bool IsFeatureRunning(const std::shared_ptr<IOrluneFeature>& spFeature);
    static bool IsDemoFeatureRunning(const std::shared_ptr<IOrluneFeature>& spFeature, int nDisplayOption);

private:
    explicit TeacherClassroomManager(CDependencies dependencies);

    std::shared_ptr<IOrluneClassroomManager> GetClassroomManager() const { return m_spClassroomManager.lock(); }
    std::shared_ptr<IOrluneFeatureManager> GetFeatureManager() const { return m_spFeatureManager.lock(); }
    std::shared_ptr<IOrluneDiscoveryManager> GetDiscoveryManager() const { return m_spDiscoveryManager.lock(); }

    void updateDefaultClassroom(const QString& strClassroomId);
    void post(const QString& strName, const void* pSender, const QVariantMap& mapInfo = {});
    // Tells the windows that a feature may have started or stopped.
    void postFeaturesChanged();
    // The common course of switching a continuing feature on or off. The
    // initialiser runs on the feature before Run and may be empty. False when
    // it ended before running or stopping the feature. A Run that fails
    // leaves the feature as it was (the features see to it), so the running
    // state the windows and scripts read afterwards says what came of it.
    bool switchFeature(const char* pOperation, FeatureType eType, bool bActive,
                       const std::function<void(const std::shared_ptr<IOrluneFeature>&)>& initialise, bool bGetFirst);
    void computerControlWithType(int nType);
    // A demo of the display at nDisplayIndex that the demo could not send
    // (its screen wider or taller than the tiles cover): says so at WARNING
    // and posts "NotificationDemoScreenTooLarge" with the screen's size, so
    // that the window tells the teacher. False when the display can be sent
    // or is none of the active ones (the core refuses that start itself).
    bool refuseDemoOfTooLargeScreen(std::uint8_t nDisplayIndex);
    // The core ends a class in steps, the last on its own thread; a start
    // before that step is refused. False when it did not come in time.
    bool waitForTheClassToEnd();
    void startLiveViewWindows();
    void stopLiveViewWindows();

    std::shared_ptr<ITeacherManager> m_spTeacherManager;
    std::shared_ptr<CTeacherData> m_spTeacherData;
    std::shared_ptr<CTeacherClassroomEventsImpl> m_spTeacherClassroomEvents;
    std::shared_ptr<CTeacherDiscoveryEventsImpl> m_spTeacherDiscoveryEvents;
    std::weak_ptr<IOrluneClassroomManager> m_spClassroomManager;
    std::weak_ptr<IOrluneFeatureManager> m_spFeatureManager;
    std::weak_ptr<IOrluneDiscoveryManager> m_spDiscoveryManager;
    std::shared_ptr<ITeacherDemoDisplay> m_pDemoManager;
    std::shared_ptr<ITeacherLiveViewWindows> m_spLiveViewWindows;
    CDependencies m_dependencies;
    std::shared_ptr<COrluneNotificationCenter> m_spCenter;
};

}  // namespace orlune
