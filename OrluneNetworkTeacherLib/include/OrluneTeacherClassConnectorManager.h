#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "IOrluneGlobalEvents.h"
#include "IOrluneEntityUser.h"
#include "ITeacherDataRequest.h"
#include "OrluneClassroomDispatcher.h"
#include "OrluneDismissReason.h"
#include "OrluneFeatureType.h"
#include "OrluneMCSIndicationEvents.h"
#include "OrluneMCSNodeController.h"
#include "OrluneMCSResultCodes.h"
#include "OrluneNetworkTeacherLimits.h"

class COrluneBaseSocket;
class COrluneDemoReceiverEngine;
class COrluneDemoSenderEngine;
class COrluneMessageBase;
class COrluneThumbnailReceiverEngine;
class COrluneUserCommandManager;
class COrluneConnectorEngineSink;

// The teacher's end of the classroom connection. Between Connect and
// Disconnect it hosts the classroom's MCS domain (0x5250454D) as the top
// provider on the connector port, with the teacher attached as a user,
// runs the thumbnail receiver, and runs one user command (a private channel)
// per running feature; it starts the demo sender for a demo and the
// showcase receiver once a presenter is ready, sends Wake-on-LAN packets and
// data to students, and dismisses students with a reason.
//
// Everything the MCS layer indicates and the engines report passes through
// HandleMessage, which handles confirmations, the demo sender's start,
// network errors and leaves, and hands everything else on to the advised
// sinks (the teacher controller) with DispatchClassroomMessage.
//
// Threads and locking: the controller's threads call the public operations,
// the network I/O threads OnIndicationEvent and each engine's queue thread
// its events. One recursive mutex serialises all of them, so what reaches
// the controller keeps the order in which it was handled. An engine that is
// stopped is only taken out under the mutex: its events are no longer
// delivered from that moment, and the stop (which waits for the engine's
// queue thread, possibly waiting for this mutex) runs once the outermost
// operation has released the mutex, on the same thread, before it returns.
//
// Always made with make_shared: it hands itself, weakly held, to the node
// controller and (through a small sink per engine) to the engines.
class COrluneTeacherClassConnectorManager : public IOrluneMCSIndicationEvents,
                                            public IOrluneGlobalEvents,
                                            public COrluneClassroomDispatcher,
                                            public std::enable_shared_from_this<COrluneTeacherClassConnectorManager> {
public:
    using Users = std::vector<std::shared_ptr<IOrluneEntityUser>>;
    using MessagePtr = std::shared_ptr<COrluneMessageBase>;

    static constexpr std::uint32_t kDomainId = 0x5250454D;
    static constexpr std::uint16_t kWakeOnLANPort = 9;

    // limits are the classroom node's, given to its node controller at each
    // Connect (DefaultLimits unless given).
    explicit COrluneTeacherClassConnectorManager(const std::shared_ptr<ITeacherDataRequest>& provider,
                                                 const COrluneMCSNodeController::Limits& limits = DefaultLimits());
    // Releases everything; Disconnect is the controller's to call first.
    ~COrluneTeacherClassConnectorManager() override;

    COrluneTeacherClassConnectorManager(const COrluneTeacherClassConnectorManager&) = delete;
    COrluneTeacherClassConnectorManager& operator=(const COrluneTeacherClassConnectorManager&) = delete;

    // Sets up the domain and the thumbnail receiver and reports Connected
    // (event 204, state 0) to the sinks; false, nothing kept and nothing
    // reported, when the provider is gone or the MCS set-up fails.
    bool Connect();
    // Stops every engine, lets queued DomainDisconnects out (bounded), tears
    // the domain down and, unless silently, reports Disconnected (state 2).
    bool Disconnect(bool silently);
    // Disconnects one student with the code of its reason; it leaves every
    // command and its engines are stopped first.
    bool Dismiss(std::uint16_t mcsUserId, orlune::DismissReason reason);
    // The message to each listed student over its own user channel.
    bool SendData(Users users, const MessagePtr& message);
    // Routes one message or event; every caller holds the mutex.
    bool HandleMessage(const MessagePtr& message);

    // Feature commands: a demo starts the demo sender and its command,
    // Wake-on-LAN sends one magic packet per student, every other type opens
    // a user command whose students get the message once they confirm.
    bool StartCommand(orlune::FeatureType type, const Users& users, const MessagePtr& message);
    // The feature's stop message to the listed students, who leave its
    // command; a showcase stops as a whole.
    bool StopCommand(orlune::FeatureType type, const Users& users);
    // The size of later thumbnail requests; false for a negative side or
    // without a thumbnail receiver.
    bool SetThumbnailSize(int width, int height);

    // IOrluneMCSIndicationEvents, on the network I/O threads.
    bool OnIndicationEvent(const MessagePtr& message) override;
    // IOrluneGlobalEvents, on an engine's queue thread.
    bool OnGlobalEventReceived(const MessagePtr& message) override;

    // The disconnect code that carries a dismissal reason.
    static orlune::q_mcs_Result_Codes GetDismissCode(orlune::DismissReason reason);
    // The 102-byte magic packet for a MAC held with its first octet in the
    // least significant byte.
    static std::vector<std::uint8_t> MakeWakeOnLANPacket(std::uint64_t mac);

    // The MCS layer's limits, with the classroom's identity deadline
    // (limits::kIdentityDeadline): a student sends its identity as soon as
    // it has its user id.
    static COrluneMCSNodeController::Limits DefaultLimits();
    // The identity deadline each Connect gives.
    std::chrono::milliseconds GetIdentityDeadline() const { return m_limits.m_identityDeadline; }
    // The MCS node id while connected, else 0.
    std::int64_t GetNodeId() const;

private:
    friend class COrluneConnectorEngineSink;

    // Runs body under the mutex; once the outermost holder lets go, stops the
    // engines taken out meanwhile and ANDs their results into body's.
    template <class Body>
    bool Locked(Body&& body);
    void RetireEngine(std::function<bool()> stop, std::shared_ptr<COrluneConnectorEngineSink> sink);
    std::shared_ptr<COrluneConnectorEngineSink> MakeEngineSink();
    // An event of an engine, through its sink; dropped once the engine was
    // taken out.
    bool OnEngineEvent(const COrluneConnectorEngineSink& sink, const MessagePtr& message);

    // Set-up and tear-down.
    bool Initialize();
    bool InitializeMCSProtocol();
    bool UninitializeMCSProtocol();
    bool StartThumbnailEngine();
    bool StopThumbnailEngine();
    bool StopDemoEngine();
    bool StopReceivingShowcase();
    bool StopEnginesForStudent(std::uint16_t mcsUserId);
    bool StopShowcaseCommand();
    // The student leaves every command; emptied commands end.
    bool RemoveUserFromCommands(std::uint16_t mcsUserId);
    static void GetUsersId(const Users& users, std::vector<std::uint16_t>& ids);

    // Feature commands.
    bool HandleStartWakeOnLANCommand(const Users& users);
    bool HandleStartDemoCommand(const Users& users, const MessagePtr& message);
    bool StartDemoEngine(const MessagePtr& message);
    bool HandleStartCommand(orlune::FeatureType type, const Users& users, const MessagePtr& message);
    bool StopUserCommand(orlune::FeatureType type, const MessagePtr& stopMessage,
                         const std::vector<std::uint16_t>& userIds);
    // A display-option change of the running demo.
    bool HandleDemoPreferences(const std::vector<std::uint16_t>& ids, const MessagePtr& message);

    // Events.
    bool OnIndicationSendData(const MessagePtr& message);
    bool HandleCommandConfirm(const MessagePtr& message, MessagePtr& out);
    // The demo sender's start, the showcase receiver's refusal, and the
    // demo sender's screen grown too large, which goes on to the controller.
    bool HandleEventGlobal(const MessagePtr& message, MessagePtr& out);
    bool HandleNetworkError(const MessagePtr& message, MessagePtr& out);
    // Whether the student with that MCS user id still has an open classroom
    // link. A student that left has none: a normal answer, not logged.
    bool IsStudentLinkOpen(std::uint16_t user) const;
    bool HandleStudentLeave(const MessagePtr& message, MessagePtr& out);
    bool StartReceivingShowcase(const MessagePtr& message);
    bool SendParameters(std::int64_t nodeId, std::uint16_t channelId, const MessagePtr& parameters);

    mutable std::recursive_mutex m_recursiveMutex;
    std::weak_ptr<ITeacherDataRequest> m_wpTeacherData;
    std::shared_ptr<COrluneThumbnailReceiverEngine> m_spThumbnailEngine;
    std::shared_ptr<COrluneDemoSenderEngine> m_spDemoSenderEngine;
    std::shared_ptr<COrluneDemoReceiverEngine> m_spShowcaseReceiverEngine;
    std::uint16_t m_nConnectorPort = 0;
    std::uint16_t m_nThumbnailPort = 0;
    std::uint16_t m_nDemoPort = 0;
    std::uint32_t m_nSocketTimeout = 0;
    std::uint8_t m_nThumbnailInterval = 0;
    std::shared_ptr<COrluneMCSNodeController> m_spNodeController;
    std::uint16_t m_nTeacherUserId = 0xFFFF;
    std::uint32_t m_nDomainId = 0;
    std::shared_ptr<COrluneUserCommandManager> m_spUserCommandManager;
    std::shared_ptr<COrluneBaseSocket> m_spWakeOnLANSocket;

    // The sink each engine was advised with; cleared when it is taken out.
    std::shared_ptr<COrluneConnectorEngineSink> m_spThumbnailSink;
    std::shared_ptr<COrluneConnectorEngineSink> m_spDemoSenderSink;
    std::shared_ptr<COrluneConnectorEngineSink> m_spShowcaseSink;
    // Depth of m_recursiveMutex on its holding thread, and the stops of the
    // engines taken out under it; both only under the mutex.
    int m_nLockDepth = 0;
    std::vector<std::function<bool()>> m_vecPendingStops;
    // SetThumbnailSize reads the engine without the recursive mutex.
    std::mutex m_thumbnailLock;
    const COrluneMCSNodeController::Limits m_limits;
};
