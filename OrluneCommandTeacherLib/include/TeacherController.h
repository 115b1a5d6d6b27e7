#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ConnectionManager.h"
#include "IOrluneClassroomEvents.h"
#include "IOrluneClassroomManager.h"
#include "IOrluneEntityClassroom.h"
#include "ITeacherClassroomEvents.h"
#include "ITeacherDataRequest.h"
#include "OrluneBaseQueue.h"
#include "OrluneCommandTeacherLimits.h"
#include "OrluneConnectionState.h"
#include "OrluneDismissReason.h"
#include "TeacherBanManager.h"
#include "TeacherKeptMessages.h"
#include "TeacherPartedLinks.h"

class COrluneEventNetworkError;
class COrluneMessageBase;
class COrluneTeacherClassConnectorManager;
class COrluneTeacherDiscoveryEngine;
class IOrluneFeature;
class IOrluneFeatureManager;

// The working core behind the teacher manager. Between Start and Stop it
// owns the teacher's UDP discovery engine and classroom connector manager,
// takes every message they hand up onto one of its two queues (discovery,
// classroom), keeps the state of the running classroom and reports it to
// the application's event sink. It also holds the address bans and the
// host-name resolver of absent students.
//
// Lifecycle: made not started; Start creates the queues (and starts their
// threads), the engine and the connector manager (not started) and advises
// itself to both; Stop(silently) disconnects the connector, stops the engine
// and joins both queue threads, for good: a stopped controller is not
// started again. It must be stopped before it is destroyed, since the
// queues call it through a plain pointer.
//
// The classroom state changes only through SetClassroomState, only while
// started, and every change is reported at once on the calling thread.
//
// Admission, while the classroom is Started: a student announce updates the
// address of a known, absent student; a connect request with the classroom
// code (any letter case) makes a new computer a persistent student, unless
// the classroom is open to everyone or the address is barred; a student's
// identity report over its classroom link makes it a connected student: a
// known one, or a new guest of an open classroom. Anyone else is dismissed
// (reason 0; a barred address reason 4). The application hears joins,
// leaves, data, pictures (only from the address of the student's own link)
// and the showcase's demo events on the classroom queue's thread.
//
// Threads: the application's thread (through the teacher manager, under its
// mutex) calls Start, Stop and the queries; the network threads only queue
// messages; each queue's thread handles them one at a time. The started
// classroom reference is shared under m_classroomMutex, so the queue threads
// always work on a reference of their own.
//
// Always made with make_shared: Start advises the controller from
// shared_from_this.
class CTeacherController : public IOrluneClassroomEvents, public std::enable_shared_from_this<CTeacherController> {
public:
    using MessagePtr = std::shared_ptr<COrluneMessageBase>;
    using MessageQueue = COrluneBaseQueue<COrluneMessageBase>;

    // Any of the three may be empty; they are held weakly. now is the clock
    // of the dismissal bars (the monotonic clock unless given).
    CTeacherController(const std::shared_ptr<ITeacherDataRequest>& teacherData,
                       const std::shared_ptr<ITeacherClassroomEvents>& classroomEvents,
                       const std::shared_ptr<IOrluneClassroomManager>& classroomManager,
                       CTeacherBanManager::Now now = {});
    ~CTeacherController() override;

    CTeacherController(const CTeacherController&) = delete;
    CTeacherController& operator=(const CTeacherController&) = delete;

    // True when started (also when it already was); false without a data
    // provider, the controller then staying not started.
    bool Start();
    // True when not started. Otherwise the connector's disconnect and the
    // engine's stop, both run and ANDed; the queues are joined and the
    // resolver stopped whatever failed.
    bool Stop(bool silently);

    // Each false with a WARNING while the controller is not started.
    bool IsClassroomStarted() const;
    bool IsClassroomStartedEx() const;  // Started or Starting
    bool IsClassroomStopped() const;

    // " [current state is <name>]." for appending to warnings.
    std::string GetClassroomState() const;
    // Stores and reports the state; nothing while not started. The same state
    // set again is reported again.
    void SetClassroomState(orlune::ClassroomState state);

    // Each locks its weak reference into out; false when the object is gone.
    bool GetTeacherData(std::shared_ptr<ITeacherDataRequest>& out) const;
    bool GetClassroomManager(std::shared_ptr<IOrluneClassroomManager>& out) const;
    bool GetClassroomEvents(std::shared_ptr<ITeacherClassroomEvents>& out) const;

    // The classroom that runs, or empty.
    std::shared_ptr<IOrluneEntityClassroom> GetStartedClassroom() const;

    // The first half of a classroom start, from Stopped: prepares the
    // classroom, starts the resolver, discovery and the classroom domain and
    // reports Starting; the connector's Connected event then makes it
    // Started on the classroom queue. A start that fails after Starting is
    // undone (silent stops, resolver stopped, classroom released and marked
    // not connected) and ends Stopped.
    bool StartClassroom(const std::string& classroomId, const std::shared_ptr<IOrluneFeatureManager>& featureManager,
                        std::shared_ptr<IOrluneEntityClassroom>& startedClassroom);
    // The first half of a stop, from Started: reports Stopping, dismisses
    // every student with reason 0 and disconnects the domain; the
    // Disconnected event then broadcasts the teacher's leaving and makes it
    // Stopped on the classroom queue.
    bool StopClassroom();
    // Completes a start (Connected while Starting) or a stop (Disconnected
    // while Stopping); every other combination is ignored.
    void OnEventConnectionState(const MessagePtr& message);

    // The teacher's dismissal (temporary, with a bar) or removal for good of
    // one student of any classroom; a persistent one also leaves the file.
    bool Dismiss(const std::string& classroomId, const std::string& userId, orlune::DismissReason reason);
    // The running classroom's id, only while Started.
    bool GetStartedClassroomId(std::string& id) const;
    // Bars (temporary reason only), disconnects and removes one student of
    // the running classroom; for another classroom only the removal rule.
    bool DismissFromClassroom(const std::shared_ptr<IOrluneEntityClassroom>& classroom,
                              const std::shared_ptr<IOrluneEntityUser>& student, orlune::DismissReason reason,
                              std::uint16_t banSeconds);
    // Disconnects one MCS user from the domain with the reason's code; its
    // link counts as let go from then on.
    bool DismissFromNetwork(std::uint16_t mcsUserId, orlune::DismissReason reason);
    // Takes the student out of every feature of the running classroom.
    bool RemoveUserFromFeatures(const std::shared_ptr<IOrluneEntityUser>& student);
    // The running classroom's removal rule for the student.
    bool RemoveUserFromStartedClassroom(const std::shared_ptr<IOrluneEntityUser>& student);
    // The running classroom's student with that MCS user id; false without
    // one (out untouched).
    bool GetClassroomUser(std::uint16_t mcsUserId, std::shared_ptr<IOrluneEntityUser>& student) const;
    // Whether classroom is the running one (ids compared byte for byte).
    bool IsClassroomStarted(const std::shared_ptr<IOrluneEntityClassroom>& classroom) const;
    // After a student left by itself: out of the features, a guest out of
    // the classroom, a persistent student keeps its place but not its MCS
    // user id (ids are reused); OnStudentLeave when it was connected. The
    // id's link counts as let go. True for an id no student has; false for
    // 0.
    bool DisconnectUserFromStartedClassroom(std::uint16_t mcsUserId);

    using Students = std::vector<std::shared_ptr<IOrluneEntityUser>>;
    // A feature's command to the listed students (passed on unchanged), its
    // end for the students it still holds, application data to students in a
    // data container, and the size later thumbnail requests ask for. Each is
    // refused (false) while not started or not Started (WARNING), or without
    // a connector (ERROR).
    bool StartCommand(const std::shared_ptr<IOrluneFeature>& feature, const Students& students);
    bool StopCommand(const std::shared_ptr<IOrluneFeature>& feature);
    bool SendData(Students students, std::uint16_t type, const void* data, std::uint32_t size);
    // True once the checks pass, whatever the connector made of the size.
    bool SetThumbnailSize(int width, int height);

    // Most messages either queue may hold; more are dropped (logged once per
    // run of drops), so a flood cannot grow memory without end. The classroom
    // queue never drops what would leave a ghost student or a stuck
    // classroom: a connection state (made only by our own connector, once per
    // connect and per disconnect), a student's leave and a student's
    // identity report (bounded per id, see CTeacherKeptMessages).
    // The bounds are orlune::limits::kTeacherDiscoveryQueued and
    // kTeacherClassroomQueued.

    // IOrluneClassroomEvents: only queue the message. True (dropped) while
    // not started and, for discovery, for every type but a student announce
    // (2) or connect request (5); false for an empty message, a full queue or
    // a stopped one.
    bool OnDiscoveryMessageReceived(const MessagePtr& message) override;
    bool OnClassroomMessageReceived(const MessagePtr& message) override;

    // The name of a state in log texts.
    static std::string StateName(orlune::ClassroomState state);

    // Announce-driven saves of the classroom file are at most one per this
    // interval (orlune::limits::kAnnounceSaveInterval); a change inside it
    // is saved with the next announce after it, or when the classroom stops.

private:
    // The running classroom's student a computer speaks for: by machine id
    // (exact, never an empty one), else by machine name (any case) among
    // the students without a machine id. Empty when none.
    std::shared_ptr<IOrluneEntityUser> GetStudent(const std::string& machineId,
                                                  const orlune::q_string& machineName) const;

    // Discovery handlers, on the discovery queue's thread.
    void OnMsgStudentAnnounce(const MessagePtr& message);
    void OnMsgStudentRequestConnection(const MessagePtr& message);
    // Saves the classroom for a changed address, or leaves it pending.
    void SaveAfterAnnounce(const std::shared_ptr<IOrluneClassroomManager>& repository,
                           const std::shared_ptr<IOrluneEntityClassroom>& classroom, bool changed);
    void FlushAnnounceSave(const std::shared_ptr<IOrluneEntityClassroom>& classroom);

    // Classroom handlers, on the classroom queue's thread.
    void OnMsgStudentData(const MessagePtr& message);
    void OnMsgDataContainer(const MessagePtr& message);
    void OnMsgNetworkError(const MessagePtr& message);
    // A student's demo connection ended while the student stays: the line
    // names the student.
    void LogStudentNotShowingDemo(const COrluneEventNetworkError& error);
    void OnMsgStudentLeave(const MessagePtr& message);
    void OnMsgFrameRequest(const MessagePtr& message);
    void OnMsgScreenFrameReceived(const MessagePtr& message);
    void OnMsgLiveViewFrameReceived(const MessagePtr& message);
    void OnMsgDemoStart(const MessagePtr& message);
    void OnMsgDemoStop(const MessagePtr& message);
    void OnMsgDemoChanged(const MessagePtr& message);
    void OnMsgDemoMoveCursor(const MessagePtr& message);
    // The demo sender found the teacher's screen grown beyond what it can
    // send: the demo ends as a stop ends it (its students are sent the stop
    // and the sender goes with them), the demo feature is left stopped, the
    // log says why and the application hears a demo stop.
    void OnEventDemoScreenTooLarge(const MessagePtr& message);
    void OnEventUpdateFrame(const MessagePtr& message);
    // The log texts of one kind of received picture.
    struct PictureTexts {
        const char* m_name;
        // When the message is not that kind of picture.
        const char* m_nullObject;
        // Between the name and "no started clasroom", as each kind logs it.
        const char* m_noClassroomSeparator;
    };
    // The steps every received picture takes: a started classroom, its
    // sender checked against the student's link, the student's id set on it;
    // deliver then hands it to the application's events.
    template <class Picture, class Deliver>
    void OnPictureReceived(const MessagePtr& message, const PictureTexts& texts, Deliver&& deliver);
    // The student with that MCS user id, connected and linked from address;
    // empty (and what was wrong logged with name) otherwise: an ERROR for an
    // id no student has, an INFO for one whose link was let go.
    std::shared_ptr<IOrluneEntityUser> GetPictureSender(std::uint16_t mcsUserId, std::uint32_t address,
                                                        const char* name) const;
    // Whether the live view runs and shows the student with that id.
    bool IsLiveViewShowing(const std::string& studentId) const;
    // Queues a showcase frame: only the newest waits, in one queue place.
    bool EnqueueShowcaseFrame(const MessagePtr& message);

    // The three checks before anything goes to the connector, each refusal
    // logged with the operation's name.
    bool CanForward(const char* operation, const char* noConnector) const;

    // Takes back a start that failed after Starting was reported.
    void UndoStartClassroom();
    std::shared_ptr<IOrluneFeatureManager> GetFeatureManager() const;

    struct QueueGauge {
        std::atomic<std::size_t> m_nQueued{0};
        std::atomic<bool> m_bDropping{false};
    };
    static bool Enqueue(const std::shared_ptr<MessageQueue>& queue, QueueGauge& gauge, std::size_t limit,
                        const MessagePtr& message, const char* entry);
    // Queues a connection state, leave or identity report past the bound.
    bool EnqueueKept(const MessagePtr& message);

    // The queues' handlers, each on its own queue's thread.
    void ProcessDiscoveryMessageQueue(const MessagePtr& message);
    void ProcessClassroomMessageQueue(const MessagePtr& message);

    std::atomic<bool> m_bStarted{false};
    std::atomic<orlune::ClassroomState> m_eClassroomState{orlune::eStopped};
    const std::weak_ptr<ITeacherDataRequest> m_wpTeacherData;
    const std::weak_ptr<ITeacherClassroomEvents> m_wpClassroomEvents;
    const std::weak_ptr<IOrluneClassroomManager> m_wpClassroomManager;
    std::weak_ptr<IOrluneFeatureManager> m_wpFeatureManager;  // under m_classroomMutex
    std::shared_ptr<COrluneTeacherDiscoveryEngine> m_spDiscoveryEngine;
    std::shared_ptr<COrluneTeacherClassConnectorManager> m_spClassConnectorManager;
    std::shared_ptr<MessageQueue> m_spDiscoveryQueue;
    std::shared_ptr<MessageQueue> m_spClassroomQueue;
    QueueGauge m_discoveryGauge;
    QueueGauge m_classroomGauge;
    CTeacherKeptMessages m_keptMessages;
    mutable std::mutex m_classroomMutex;  // guards m_spStartedClassroom and m_wpFeatureManager
    std::shared_ptr<IOrluneEntityClassroom> m_spStartedClassroom;
    // The newest showcase frame not yet handed on, and whether a queue place
    // is already taken for it.
    std::mutex m_frameMutex;
    MessagePtr m_spPendingFrame;
    // Announce-driven saves: the time of the last one (discovery thread only)
    // and whether a change waits to be saved.
    std::chrono::steady_clock::time_point m_tpLastAnnounceSave{};
    std::atomic<bool> m_bAnnounceSavePending{false};
    CTeacherBanManager m_banManager;
    // The links let go since the classroom started, whose late pictures
    // are dropped without an error.
    CTeacherPartedLinks m_partedLinks;
    CConnectionManager m_connectionManager;
};
