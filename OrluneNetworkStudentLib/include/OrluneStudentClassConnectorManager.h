#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>

#include "IOrluneClassroomEvents.h"
#include "IOrluneGlobalEvents.h"
#include "IStudentDataRequest.h"
#include "OrluneBaseQueue.h"
#include "OrluneConnectorConnectionState.h"
#include "OrluneDismissReason.h"
#include "OrluneEngineEventFilter.h"
#include "OrluneEventsConnection.h"
#include "OrluneLogRateLimit.h"
#include "OrluneMCSIndicationEvents.h"
#include "OrluneMCSResultCodes.h"
#include "OrluneMessageBase.h"
#include "OrluneTypes.h"

class COrluneConnectorInbox;
class COrluneDemoReceiverEngine;
class COrluneDemoSenderEngine;
class COrluneIndicationRelay;
class COrluneMCSNodeController;
class COrluneRemoteControlEngine;
class COrluneThumbnailSenderEngine;

// The student's end of a classroom connection. It joins the teacher's MCS
// domain as a lower node (domain connect, user id, then its identity, 90, to
// the teacher's channel 1001), keeps the connection state, hands what the
// controller must see to its IOrluneClassroomEvents sinks, confirms the
// teacher's commands (91) and owns the side engines: the thumbnail sender
// (from Connected on), the demo receiver, the showcase's demo sender and
// the remote-control engine.
//
// What reaches the controller: the teacher's commands, the engines' demo
// frames, cursor moves and input events, the connection states Connected and
// Disconnected (204), a dismissal (207, always before its Disconnected) and
// the MCS link's errors (203, source eClassConnectorEngine, after the
// Disconnected they caused). Every join that ends without success ends in a
// Disconnected. A command is confirmed only when the sinks took it, and a
// channel join only when it succeeded.
//
// Side channels are checked: each engine hands on only its own message
// types, input events (73) come only from the remote-control engine's input
// connection while that engine runs (over MCS they are dropped), the
// remote-control engine serves only the teacher's address, and a showcase
// start for an occupied slot stops the engine that was there first.
//
// Threads: the controller calls ConnectClassroom, DisconnectClassroom,
// SendData, Advise and Unadvise and reads m_ConnectionState; the MCS layer
// and the engines call OnIndicationEvent and OnGlobalEventReceived. All of
// these only test or change the atomic state and queue; everything else runs
// on the connector's one queue thread, in arrival order, so the connection's
// members need no lock. The controller's sink is called on that thread and
// must only queue. The destructor stops and joins the queue first, then
// stops the engines in order (thumbnail sender, demo receiver, demo sender,
// remote control); it sends nothing to the teacher.
//
// The MCS node and the engines reach the queue through an inbox of its own
// (COrluneConnectorInbox), never through the connector: no thread of
// theirs ever holds the connector, so its owner's last release destroys it
// on the owner's thread, and every thread of the connector is joined
// before that release returns.
class COrluneStudentClassConnectorManager : public IOrluneMCSIndicationEvents,
                                            public IOrluneGlobalEvents,
                                            public CEventsConnectionLock<IOrluneClassroomEvents> {
public:
    static constexpr std::uint32_t kDomainId = 0x5250454D;
    static constexpr std::uint16_t kTeacherChannel = 1001;
    static constexpr std::uint16_t kNoMCSId = 0xFFFF;

    explicit COrluneStudentClassConnectorManager(const std::shared_ptr<IStudentDataRequest>& studentData);
    ~COrluneStudentClassConnectorManager() override;

    COrluneStudentClassConnectorManager(const COrluneStudentClassConnectorManager&) = delete;
    COrluneStudentClassConnectorManager& operator=(const COrluneStudentClassConnectorManager&) = delete;

    // Starts joining the teacher (IPv4, network order); false unless the
    // state is Disconnected.
    bool ConnectClassroom(std::uint32_t teacherIp, const orlune::q_string& classroomName);
    // Leaves a connected classroom, or gives up a join under way; true and
    // nothing done when Disconnected or Disconnecting.
    bool DisconnectClassroom();
    // Queues a message for the teacher's channel 1001; false unless
    // Connected.
    bool SendData(const std::shared_ptr<COrluneMessageBase>& message);
    // True while an MCS node exists.
    bool IsProtocolInitialized() const;
    // Unadvises the sink and returns once no dispatch of the connector still
    // holds it, so that the sink's last release happens on its owner's
    // thread and not on the connector's. Called from within a dispatch, it
    // only unadvises: it would wait for itself.
    void UnadviseAndWait(const std::shared_ptr<IOrluneClassroomEvents>& sink);

    // IOrluneMCSIndicationEvents and IOrluneGlobalEvents: queue only.
    bool OnIndicationEvent(const std::shared_ptr<COrluneMessageBase>& message) override;
    bool OnGlobalEventReceived(const std::shared_ptr<COrluneMessageBase>& message) override;

    // The dismissal reason the teacher's disconnect code stands for.
    static orlune::DismissReason DecodeDismissReason(std::uint32_t code);

    COrluneConnectorConnectionState m_ConnectionState;

private:
    using MessagePtr = std::shared_ptr<COrluneMessageBase>;

    bool QueueMessage(const MessagePtr& message);
    bool QueueConnectionState(orlune::ConnectionState state, const MessagePtr& attached);

    // ---- queue thread: connection
    void ProcessMessageQueue(const MessagePtr& message);
    bool HandleEventConnectionState(const MessagePtr& message, MessagePtr& forward);
    bool Initialize(const MessagePtr& message);
    bool InitializeMCSProtocol();
    bool UninitializeMCSProtocol();
    bool AttachMCSDomain();
    bool DetachMCSDomain();
    bool OnIndicationProviderConnected();
    bool OnIndicationAttachUserConfirm(const MessagePtr& message);
    bool SendStudentData();
    bool OnIndicationProviderDisconnected(const MessagePtr& message);
    // The link to the teacher is still in the domain and open.
    bool IsTeacherLinkOpen() const;
    bool DisconnectMCSEngine(orlune::q_mcs_Result_Codes reason);
    bool Disconnect();
    // Ends a join that cannot go on, and tells the controller.
    bool FailJoin();

    // ---- queue thread: routing
    bool HandleMessage(const MessagePtr& message);
    bool DispatchMessage(const MessagePtr& message, bool confirm = true);
    bool NotifyReadyState(const MessagePtr& message);
    bool SendDataCommandConfirm(std::uint16_t channel, std::uint32_t commandId);
    bool OnIndicationChannelJoinConfirm(const MessagePtr& message);
    bool OnIndicationChannelAdmit(const MessagePtr& message);
    bool OnIndicationSendData(const MessagePtr& message);
    bool HandleEventLocal(const MessagePtr& message);
    bool HandleNetworkError(const MessagePtr& message, MessagePtr& forward);
    bool HandleInputEvent(const MessagePtr& message);

    // ---- queue thread: side engines
    bool StartThumbnailEngine();
    bool StopThumbnailEngine();
    bool HandleFrameRequest(const MessagePtr& message, MessagePtr& forward);
    bool HandleLiveViewStart(const MessagePtr& message, MessagePtr& forward);
    bool HandleLiveViewStop(const MessagePtr& message, MessagePtr& forward);
    bool StartDemoEngine(const MessagePtr& message);
    void StopDemoEngine();
    bool SetPreferencesDemoEngine(const MessagePtr& message);
    bool StartShowcaseEngine(const MessagePtr& message);
    bool StopShowcaseEngine();
    // The teacher's showcase stop: the engines stopped, and the stop handed
    // to the controller when this student was presenting.
    bool HandleShowcaseStop(const MessagePtr& message);
    bool StopShowcaseSender();
    // The presenting student's sender listens: the start is handed to the
    // controller, which confirms it to the teacher. A report of a sender
    // already stopped or replaced is dropped.
    bool HandleShowcaseSenderListening(const MessagePtr& start);
    // The receiver in the slot cannot show what it receives: it is stopped
    // and the application hears a demo stop, as at the teacher's own stop.
    bool HandleReceiverCannotShow();
    // Stops the receiver in the slot, if any, and hands the controller a
    // demo stop for it.
    bool StopShowcaseReceiver();
    bool StartRemoteControlEngine(const MessagePtr& message);
    bool StopRemoteControlEngine();
    bool HandleEventGlobal(const MessagePtr& message);
    void DisconnectEngines();
    // A filter that hands the engine's own message types (and global events
    // of the engine's own codes) to this connector.
    std::shared_ptr<COrluneEngineEventFilter> MakeEngineFilter(const char* engineName,
                                                               std::initializer_list<std::uint32_t> allowedTypes,
                                                               std::initializer_list<std::uint32_t> globalCodes = {
                                                                   COrluneEngineEventFilter::kSenderListening});

    std::weak_ptr<IStudentDataRequest> m_wpStudentData;
    std::shared_ptr<COrluneThumbnailSenderEngine> m_spThumbnailEngine;
    std::shared_ptr<COrluneDemoSenderEngine> m_spDemoSenderEngine;
    std::shared_ptr<COrluneDemoReceiverEngine> m_spDemoReceiverEngine;
    std::shared_ptr<COrluneRemoteControlEngine> m_spRemoteControlEngine;
    // The start of the showcase this student presents, while its sender is
    // in the slot.
    MessagePtr m_spPresentedShowcase;
    // The event filter of each engine, kept as long as the engine.
    std::shared_ptr<COrluneEngineEventFilter> m_spThumbnailFilter;
    std::shared_ptr<COrluneEngineEventFilter> m_spDemoSenderFilter;
    std::shared_ptr<COrluneEngineEventFilter> m_spDemoReceiverFilter;
    std::shared_ptr<COrluneEngineEventFilter> m_spRemoteControlFilter;
    orlune::q_string m_strClassroomName;
    orlune::q_string m_strMachineName;
    std::uint32_t m_nTeacherIPAddress = 0;
    std::uint32_t m_nLocalIPAddress = 0;
    std::uint16_t m_nConnectorPort = 0;
    std::uint16_t m_nThumbnailPort = 0;
    std::uint32_t m_nTimeout = 0;
    std::shared_ptr<COrluneMCSNodeController> m_spMCSNodeController;
    std::shared_ptr<COrluneIndicationRelay> m_spIndicationRelay;
    std::uint16_t m_nMCSId = kNoMCSId;
    const std::uint32_t m_nDomainId = kDomainId;
    std::atomic<bool> m_bProtocolInitialized{false};
    std::shared_ptr<COrluneBaseQueue<COrluneMessageBase>> m_spMessageQueue;
    std::shared_ptr<COrluneConnectorInbox> m_spInbox;
    // Dispatches under way: each holds its copy of the sinks until it ends.
    std::mutex m_dispatchLock;
    std::condition_variable m_dispatchEnded;
    unsigned m_nDispatching = 0;
    // Every network error is noted; a peer that makes links fail at will
    // gets a few lines through.
    COrluneLogRateLimit m_networkErrorLog;
};
