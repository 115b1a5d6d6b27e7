#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "IOrluneClassroomManager.h"
#include "IStudentClassroomEvents.h"
#include "hub/IStudentClassroomHub.h"
#include "hub/IStudentFeatureControls.h"
#include "IStudentManager.h"
#include "app/StudentData.h"

namespace orlune {

class CStudentClassroomEvents;
class CStudentDismissNotice;
class CStudentSleepWatcher;
class COrluneNotificationCenter;
class COrluneObserverToken;

// Makes the student core: (data provider, event sink, repository type, out
// repository) -> the manager, or null when it could not be made.
using StudentManagerFactory = std::function<std::shared_ptr<IStudentManager>(
    const std::shared_ptr<IStudentDataRequest>&, const std::shared_ptr<IStudentClassroomEvents>&,
    orlune::ClassroomManagerType, std::shared_ptr<IOrluneClassroomManager>&)>;

// What the hub is made with. Empty members take the production choice.
struct CStudentHubSetup {
    StudentManagerFactory createStudentManager;
    std::shared_ptr<IStudentFeatureControls> spControls;
    std::shared_ptr<COrluneNotificationCenter> spCenter;
    std::shared_ptr<const CStudentPreferences> spPreferences;
    std::optional<CStudentBuildInfo> buildInfo;
    // Shows the dismissal text; by default a non-modal notice of its own,
    // raised above the student's other windows and activated.
    std::function<void(const QString& strText)> showAlert;
    // Remote-control keyboard and mouse input from the classroom link is
    // carried out only when this is set (the application sets it when the
    // machine file's "RemoteInputEnabled" is true); no teacher sends it.
    bool bRemoteInputEnabled = false;
    // Leave the classroom before the computer sleeps, holding a logind
    // inhibitor meanwhile (see CStudentSleepWatcher). Off unless the
    // application turns it on, so that nothing else reaches the system bus.
    bool bHandleSleep = false;
};

// The hub of the student application: the only owner of the student core
// and the only object that acts on this computer for a teacher. It turns the
// core's events, which the bridge hands it on the main thread, into
// notifications for the windows ("AddClassroom", "RemoveClassroom",
// "ClassroomConnecting", "ClassroomConnected", "ClassroomDisconnecting",
// "ClassroomDisconnected", each with the hub as sender) and into calls on the
// feature controls; it carries out the windows' "StudentJoinRequest" and
// "StudentLeaveRequest" and switches classrooms through a pending join.
//
// Keyboard and mouse are locked exactly while the attention screen or a
// full-screen demo runs. Without a core (it could not be made) join, leave
// and the connection states only log.
//
// Everything runs on the main thread, except mouseEvent (the core's thread).
// Create registers the observers and starts the core; uninit closes the
// bridge, then stops and releases the core (the core's threads are joined
// without any of them waiting for the main thread).
class CStudentClassroomManager : public IStudentClassroomHub,
                                 public std::enable_shared_from_this<CStudentClassroomManager> {
public:
    static constexpr const char* kAddClassroom = "AddClassroom";
    static constexpr const char* kRemoveClassroom = "RemoveClassroom";
    static constexpr const char* kClassroomConnecting = "ClassroomConnecting";
    static constexpr const char* kClassroomConnected = "ClassroomConnected";
    static constexpr const char* kClassroomDisconnecting = "ClassroomDisconnecting";
    static constexpr const char* kClassroomDisconnected = "ClassroomDisconnected";
    // A temporary dismissal from the classroom the window shows as joined,
    // with kBarSeconds; posted before the window hears of the disconnection.
    static constexpr const char* kClassroomBarred = "ClassroomBarred";
    static constexpr const char* kBarSeconds = "BarSeconds";
    // The teacher's bar lasts as the teacher's settings say, and the length
    // does not travel with the dismissal: the student counts the teacher's
    // default from the first dismissal. A join during the bar is refused
    // with the same dismissal; the window keeps the bar's first end then,
    // as the teacher does.
    static constexpr const char* kStudentJoinRequest = "StudentJoinRequest";
    static constexpr const char* kStudentLeaveRequest = "StudentLeaveRequest";
    static constexpr const char* kClassroomId = "ClassroomId";
    static constexpr const char* kClassroomName = "ClassroomName";
    static constexpr const char* kTeacherName = "TeacherName";
    static constexpr const char* kClassroomOpenEnrollment = "ClassroomOpenEnrollment";
    static constexpr const char* kDismissTextKey = "INFORM_STUDENT_TEACHER_KICK_HIM_OUT_OF_CLASS";
    static constexpr const char* kDismissTitleKey = "ID_Dismissed_Title";

    // init: the hub even when the core could not be started.
    static std::shared_ptr<CStudentClassroomManager> Create(CStudentHubSetup setup);
    ~CStudentClassroomManager() override;

    bool startStudentManager();
    void uninit();

    // IStudentClassroomHub
    void connectionStateChanged(orlune::ConnectionState eState) override;
    void connectionStateOvertaken(orlune::ConnectionState eState) override;
    void addClassroom(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom) override;
    void removeClassroom(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom) override;
    void studentDismissedForReason(orlune::DismissReason eReason) override;
    void blankScreenStarted(const std::shared_ptr<IBlankScreenData>& spData) override;
    void blankScreenStoped() override;
    void startBlockBrowser() override;
    void stopBlockBrowser() override;
    void demoStarted(const std::shared_ptr<IDemoData>& spData) override;
    void demoChanged(const std::shared_ptr<IDemoData>& spData) override;
    void demoStopped() override;
    bool updateDemoFrame(const std::shared_ptr<IOrluneImage>& spImage) override;
    void setDemoCursor(std::int16_t x, std::int16_t y) override;
    void keyEvent(const std::shared_ptr<IRemoteControlKbdData>& spData) override;
    void mouseEvent(const std::shared_ptr<IRemoteControlMiceData>& spData) override;
    void startSendScreenRemoteControl() override;
    void stopSendScreenRemoteControl() override;
    void startSendScreenShowcase() override;
    void stopSendScreenShowcase() override;
    void startLiveView() override;
    void stopLiveView() override;

    void notificationStudentJoinRequest(const QVariantMap& mapInfo);
    void notificationStudentLeaveRequest();
    // True when a classroom is connected and its leave was requested.
    bool receiveSystemWillSleepNotification();
    void stopAllRunningFeatures();
    void startBlockInput();
    void stopBlockInput();
    void disconnectGUIFromClassroom();
    void checkAndJoinPendingClassroom();
    void classroomJoined();
    static QColor colorFromColorref(std::uint32_t nColorref);
    // Empty when no classroom is connected.
    std::string getConnectedClassroom();
    std::optional<QVariantMap> getCurrentClassroomInformation();
    void recordHitEvent(const QString& strCategory, const QString& strAction, const QString& strLabel, int nValue);

    // The text of a localisation key of the application; empty when unknown.
    static QString LocalizedText(const QString& strKey);

    bool HasStudentManager() const { return m_spStudentManager != nullptr; }
    const std::string& GetPendingClassroomId() const { return m_strPendingClassroomId; }
    std::shared_ptr<CStudentData> GetStudentData() const { return m_spStudentData; }
    std::shared_ptr<CStudentClassroomEvents> GetClassroomEvents() const { return m_spClassroomEvents; }
    const std::shared_ptr<COrluneNotificationCenter>& GetNotificationCenter() const { return m_spCenter; }
    // Null unless sleep is handled.
    CStudentSleepWatcher* GetSleepWatcher() const { return m_pSleepWatcher.get(); }
    // The default dismissal notice, once shown (tests).
    CStudentDismissNotice* dismissNotice() const;

    // Only Create makes hubs (it must run init on the shared object).
    struct CPrivate {
        explicit CPrivate() = default;
    };
    CStudentClassroomManager(CPrivate, CStudentHubSetup setup);

private:
    void init();
    void post(const char* pszName, const QVariantMap& mapInfo = {});
    // Releases keyboard and mouse unless the attention screen or a
    // full-screen demo still holds them.
    void releaseInputLockUnlessHeld();
    bool remoteInputAllowed();
    void showDismissAlert(const QString& strText);

    CStudentHubSetup m_setup;
    std::shared_ptr<IStudentFeatureControls> m_spControls;
    std::shared_ptr<COrluneNotificationCenter> m_spCenter;
    std::shared_ptr<IStudentManager> m_spStudentManager;
    std::shared_ptr<CStudentClassroomEvents> m_spClassroomEvents;
    std::shared_ptr<CStudentData> m_spStudentData;
    std::shared_ptr<IOrluneClassroomManager> m_spClassroomManager;
    std::string m_strPendingClassroomId;
    std::vector<std::unique_ptr<COrluneObserverToken>> m_vecObservers;
    // Made on the first dismissal, reused after.
    std::unique_ptr<CStudentDismissNotice> m_upDismissNotice;
    std::unique_ptr<CStudentSleepWatcher> m_pSleepWatcher;

    bool m_bAttentionStarted = false;
    bool m_bBlockBrowserStarted = false;
    // What holds the input lock.
    bool m_bAttentionShown = false;
    bool m_bFullScreenDemo = false;
    // Set by a dismissal until the next join starts.
    bool m_bJoinEndedByTeacher = false;
    std::atomic<bool> m_bRemoteInputNoticeLogged{false};
};

}  // namespace orlune
