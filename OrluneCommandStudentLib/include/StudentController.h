#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "IOrluneClassroomEvents.h"
#include "IOrluneClassroomManager.h"
#include "IOrluneEntityClassroom.h"
#include "IStudentClassroomEvents.h"
#include "ClassroomListReports.h"
#include "ClassroomOfferCap.h"
#include "ConnectRequestPace.h"
#include "IStudentDataRequest.h"
#include "OrluneBaseQueue.h"
#include "OrluneCommandStudentLimits.h"
#include "OrluneConnectionState.h"
#include "OrluneLogRateLimit.h"

class COrluneEventUpdateFrame;
class COrluneMessageBase;
class COrluneStudentClassConnectorManager;
class COrluneStudentDiscoveryEngine;
class CRemoteControlKeyState;

// The centre of the student core. It owns the discovery engine and the
// classroom connector, keeps the list of announced classrooms in the
// transient repository, joins and leaves classrooms, keeps a lost classroom
// for a rejoin period, and turns each teacher command into one call on the
// application's event sink.
//
// Threads. The engines only queue: discovery messages on the discovery
// queue, classroom messages and the controller's own leave requests on the
// classroom queue; each queue has one worker. At most one demo frame waits
// on the classroom queue: while the application still shows an earlier one,
// a newer frame takes the waiting one's place (the waiting picture is freed
// at once) instead of queuing behind it. A frame never takes the place of
// one queued before a demo start or stop. The application calls Start,
// Stop, Connect, Disconnect, RequestConnection and SendData; the manager's
// refresh thread calls RefreshClassrooms; at most one rejoin thread runs.
//
// One controller mutex (m_stateMutex, recursive) makes every test and change
// of the connection state, with its OnStateChanged report, one step: joins
// are serialised, two threads never act on the same observed state, and
// reports reach the sink in the order of the changes. The state reports and
// list reports (OnStateChanged, OnClassroomAvailable, OnClassroomUnavailable)
// are made under it, so the sink must not call back into the controller from
// them. The teacher's commands (demo, keys, mouse, attention, ...) are handed
// to the sink without the mutex, since the application may run them
// synchronously on its main thread. The rejoin thread never takes the mutex;
// its handle is touched only under it.
//
// A teacher's address is pinned per classroom id for as long as the
// classroom is listed: announces, connect requests and teacher-leaving
// messages for that id from another address are dropped, save a connect
// request of the joined classroom's own teacher computer (by its machine id)
// while the link to the pinned address is down. A leaving message
// from the pinned address removes the classroom, but its pin is held for
// orlune::limits::kLeftTeacherPinHold more, so that another computer cannot
// take the id over in the announce periods that follow while the real
// teacher can announce it again at once.
//
// Always owned by a shared pointer (it hands itself to its engines). Order:
// construct, Start, use, Stop, release.
class CStudentController : public IOrluneClassroomEvents, public std::enable_shared_from_this<CStudentController> {
public:
    using MessagePtr = std::shared_ptr<COrluneMessageBase>;
    using ClassroomPtr = std::shared_ptr<IOrluneEntityClassroom>;

    CStudentController(std::shared_ptr<IStudentDataRequest> spStudentData,
                       std::shared_ptr<IStudentClassroomEvents> spClassroomEvents,
                       std::shared_ptr<IOrluneClassroomManager> spClassroomManager);
    ~CStudentController() override;

    CStudentController(const CStudentController&) = delete;
    CStudentController& operator=(const CStudentController&) = delete;

    // ---- lifecycle and state
    // True when the discovery engine started; a failed engine start still
    // leaves the controller started.
    bool Start();
    // Stops the rejoin thread, the discovery engine and both queues (queued
    // messages are dropped). A joined classroom stays joined until the
    // controller is released.
    bool Stop();
    bool IsConnected() const;
    bool IsDisconnected() const;
    // " [current state is <name>]." for log lines.
    std::string GetConnectionState() const;
    bool GetStudentData(std::shared_ptr<IStudentDataRequest>& spData) const;
    bool GetClassroomManager(std::shared_ptr<IOrluneClassroomManager>& spManager) const;
    bool GetClassroomEvents(std::shared_ptr<IStudentClassroomEvents>& spEvents) const;
    // The only writer of the state; reports a change with OnStateChanged.
    void SetConnectionState(orlune::ConnectionState eState);
    // Waits until the state is Disconnected (after a leave: the link has
    // ended, its DomainDisconnect written); false when timeout passed first.
    // Never call it on a thread the leave needs (the queue threads).
    bool WaitUntilDisconnected(std::chrono::milliseconds timeout) const;

    // IOrluneClassroomEvents: queue only.
    bool OnDiscoveryMessageReceived(const MessagePtr& message) override;
    bool OnClassroomMessageReceived(const MessagePtr& message) override;

    // ---- joining and leaving
    bool Connect(const std::string& strClassroomId);
    bool ConnectClassroom(const ClassroomPtr& spClassroom, bool bNotifyAvailable);
    bool ConnectClassroomEngine(const ClassroomPtr& spClassroom);
    bool GetClassroomInfo(const ClassroomPtr& spClassroom, std::uint32_t& nIPAddress, std::string& strMachineId);
    // Queues a leave of the current session; only from Connected.
    bool Disconnect();
    bool DisconnectClassroom(const ClassroomPtr& spClassroom);
    bool GetConnectedClassroom(ClassroomPtr& spClassroom) const;
    bool RequestConnection(const std::string& strClassroomCode) const;
    bool SendData(std::uint16_t nType, const std::uint8_t* pData, std::uint32_t nSize);

    // ---- available classrooms and rejoin
    // Drops every listed classroom not heard of for more than nMaxAge ms,
    // except the connected one.
    bool RefreshClassrooms(std::uint64_t nMaxAge);
    bool AddClassroom(const ClassroomPtr& spClassroom, bool bRequested);
    // bLeave: the student leaves it; the application hears of it at once.
    bool RemoveClassroom(const std::string& strId, bool bLeave = false);
    bool CheckClassroomEngine(const ClassroomPtr& spConnected, const ClassroomPtr& spRequested);
    void StartRejoinClassroomsThread();
    void StopRejoinClassroomsThread();

private:
    // ---- queue workers and handlers
    void ProcessDiscoveryMessageQueue(const MessagePtr& message);
    void ProcessClassroomMessageQueue(const MessagePtr& message);
    void OnMsgTeacherAnnounce(const MessagePtr& message);
    void OnMsgTeacherLeaving(const MessagePtr& message);
    void OnMsgTeacherConnectRequest(const MessagePtr& message);
    void OnMsgNetworkError(const MessagePtr& message);
    void OnEventConnectionState(const MessagePtr& message);
    void OnEventLocal(const MessagePtr& message);
    // The leave at the end of the period is one of session nSession.
    void DoRejoinClassroomsThread(std::uint16_t nRejoinTimeout, std::uint16_t nNoInternetTimeout,
                                  std::uint32_t nSession);
    // Queues a demo frame event, or moves its picture into the frame event
    // still waiting on the classroom queue.
    bool QueueDemoFrame(const MessagePtr& message);
    // False (and a WARNING) when a classroom that left lately holds the id
    // for another teacher address; forgets pins whose hold is over.
    // bPinnedTeacher: the classroom's own teacher is back within its hold.
    // Under the state mutex.
    bool CheckLeftTeacherPin(const ClassroomPtr& spClassroom, bool bRequested, bool& bPinnedTeacher);
    // A change of the list for the application, told now or later at the
    // pace the reports keep (bAhead: ahead of classrooms heard once); and
    // the waiting ones whose turn has come. Under m_stateMutex.
    void ReportListChange(const std::shared_ptr<IStudentClassroomEvents>& spEvents, const ClassroomPtr& spClassroom,
                          bool bAvailable, bool bAhead = false);
    void ReportWaitingListChanges(const std::shared_ptr<IStudentClassroomEvents>& spEvents);
    // Whether a request from another address than the joined classroom's
    // pin comes from that classroom's teacher computer (its machine id)
    // while the link to it is down. Under m_stateMutex.
    bool IsJoinedTeacherAtNewAddress(const ClassroomPtr& spExisting, const ClassroomPtr& spRequested,
                                     const ClassroomPtr& spConnected, bool bRequested) const;
    // A later announce from the pinned address: takes over name and open
    // enrolment and offers or withdraws the classroom. The teacher may
    // rename its running classroom or turn its open enrolment on or off in
    // the classroom manager, and its announces carry the change; a student
    // that kept what it first heard would show the old name, and never
    // offer a classroom opened later (or go on offering one closed), for as
    // long as the class runs.
    void UpdateAnnouncedClassroom(const ClassroomPtr& spExisting, const ClassroomPtr& spAnnounced,
                                  const std::shared_ptr<IStudentClassroomEvents>& spEvents);
    // Whether a classroom new to the list may be added: false (and a
    // WARNING) when its teacher's address holds its share of the list, or
    // the list is full of others' entries; may remove an entry of the
    // busiest address to make room. Under the state mutex.
    bool MakeRoomFor(const ClassroomPtr& spClassroom, bool bRequested,
                     const std::shared_ptr<IOrluneClassroomManager>& spManager);
    // Keeps a teacher's pin after its leaving, within
    // orlune::limits::kLeftTeacherPins. Under the state mutex.
    void HoldLeftTeacherPin(const std::string& strId, const ClassroomPtr& spClassroom);

    // ---- teacher commands (classroom queue thread)
    void OnMsgStudentDismissed(const MessagePtr& message);
    void OnMsgBlankScreenStartText(const MessagePtr& message);
    void OnMsgBlankScreenStartImage(const MessagePtr& message);
    void OnMsgBlankScreenStop(const MessagePtr& message);
    void OnMsgBlockBrowserStart(const MessagePtr& message);
    void OnMsgBlockBrowserStop(const MessagePtr& message);
    void OnMsgFrameRequest(const MessagePtr& message);
    void OnMsgLiveViewStart(const MessagePtr& message);
    void OnMsgLiveViewStop(const MessagePtr& message);
    void OnMsgDemoStart(const MessagePtr& message);
    void OnMsgDemoStop(const MessagePtr& message);
    void OnMsgDemoChanged(const MessagePtr& message);
    void OnMsgDemoMoveCursor(const MessagePtr& message);
    void OnEventUpdateFrame(const MessagePtr& message);
    void OnMsgRemoteControlStart(const MessagePtr& message);
    void OnMsgRemoteControlStop(const MessagePtr& message);
    void OnMsgRemoteControlHookCommand(const MessagePtr& message);
    // This student's own screen is shown to the class (the connector hands
    // on the start once the screen sender listens, and the stop only to
    // the presenter).
    void OnMsgShowcaseStart(const MessagePtr& message);
    void OnMsgShowcaseStop(const MessagePtr& message);
    void OnMsgDataContainer(const MessagePtr& message);
    void OnMsgControl(const MessagePtr& message);
    // The sink while Connected, else empty; logs "<handler> - null classroom
    // events handler." when it has gone.
    std::shared_ptr<IStudentClassroomEvents> ConnectedSink(const char* handler) const;

    std::atomic<bool> m_bStarted{false};
    std::atomic<orlune::ConnectionState> m_eConnectionState{orlune::eDisconnected};
    // Numbers the classroom sessions: raised, under the state mutex, each
    // time the state leaves Disconnected. A leave request and a dismissal
    // end only the session they came in, never one begun after it.
    std::atomic<std::uint32_t> m_nSession{0};
    std::weak_ptr<IStudentDataRequest> m_wpStudentData;
    std::weak_ptr<IStudentClassroomEvents> m_wpClassroomEvents;
    std::weak_ptr<IOrluneClassroomManager> m_wpClassroomManager;
    std::atomic<bool> m_bDemoRunning{false};
    std::shared_ptr<COrluneStudentDiscoveryEngine> m_spDiscoveryEngine;
    std::shared_ptr<COrluneStudentClassConnectorManager> m_spConnectorManager;
    std::shared_ptr<COrluneBaseQueue<COrluneMessageBase>> m_spDiscoveryQueue;
    std::shared_ptr<COrluneBaseQueue<COrluneMessageBase>> m_spClassroomQueue;
    // Classrooms removed by their own teacher's leaving message, by id, each
    // stamped when it left; touched under the state mutex only.
    std::map<std::string, ClassroomPtr> m_mapLeftClassrooms;
    // What the application was told of the list, and what waits to be told;
    // under the state mutex only.
    CClassroomListReports m_listReports;
    // The joins teachers' connect requests start, per teacher address;
    // used on the discovery queue's thread only.
    CConnectRequestPace m_requestPace;
    std::thread m_threadRejoinClassrooms;
    std::atomic<bool> m_bStopRejoinClassrooms{false};
    // The demo frame event on the classroom queue that its worker has not
    // taken yet, if any; with the picture it carries, guarded by
    // m_frameMutex.
    std::mutex m_frameMutex;
    std::shared_ptr<COrluneEventUpdateFrame> m_spWaitingFrame;
    // Used only on the classroom queue thread.
    std::shared_ptr<CRemoteControlKeyState> m_spKeyState;
    mutable std::recursive_mutex m_stateMutex;
    // What another host on the network provokes at will (announces and
    // leavings from an address that is not the classroom's teacher).
    mutable COrluneLogRateLimit m_refusalLog;
    // Signals state changes to WaitUntilDisconnected; taken after the state
    // is stored, never around a report.
    mutable std::mutex m_waitMutex;
    mutable std::condition_variable m_cvStateChanged;
};
