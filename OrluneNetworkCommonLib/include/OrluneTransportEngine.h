#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <mutex>
#include <string>
#include <vector>

#include "IOrluneGlobalEvents.h"
#include "IOrluneTransportEvents.h"
#include "OrluneAcceptorEvents.h"
#include "OrluneAdmissionGate.h"
#include "OrluneBaseListenerEngine.h"
#include "OrluneBaseQueue.h"
#include "OrluneConnectionStateBase.h"
#include "OrluneEventsConnection.h"
#include "OrluneEventNetworkError.h"
#include "OrluneLogRateLimit.h"
#include "OrluneMessageBase.h"
#include "OrluneNetworkCommonLimits.h"

class COrluneBaseSocket;
class COrluneTransportObject;

namespace orlune {

// Which list of an engine an operation works on.
enum eTransportObjectType : std::int32_t {
    eTransportObjectSend = 1,     // connections the engine accepted
    eTransportObjectReceive = 2,  // the engine's own outgoing connection
};

}  // namespace orlune

// The base of every screen transport engine: a TCP side channel that either
// listens (one transport object per accepted connection in the send list) or
// connects (its one object in the receive list). It frames the byte stream
// into messages of the common 11-byte header, sends a message to every
// admitted object of a list, runs one queue worker for the engine's own work,
// and hands events to its sinks.
//
// Lifecycle (driven by a derived engine through StartEngine/StopEngine): an
// engine runs once. Start queues a local event 201 and starts the worker,
// which runs InternalStart; Stop (from Connecting or Connected) marks the
// engine Disconnecting, queues a second 201 and waits for the worker, which
// runs InternalStop and stops the queue for good.
//
// Framing: a header whose size is below the header's own or above
// kMaxFrameSize, or whose magic is wrong, asks the socket for more than it
// can hold; the socket then reports the failure and the engine drops the
// connection.
//
// Admission of accepted connections: a connection the engine accepted waits
// for its admission (AdmitTransportObject), and until then it is bounded
// (Limits). At most m_nUnadmittedPerAddress such connections from one
// address are kept (a further one is closed at once), and at most
// GetUnadmittedBound in all, well below the descriptor limit so that a
// connection about to be admitted always finds a descriptor: one that finds
// them all taken takes the place of another (COrluneAdmissionGate: one older
// than the grace first, else one of the host that came most often lately),
// so that hosts that never join cannot keep a student out, however slow its
// first picture. Each must be admitted within the admission deadline (the
// time-out of its socket's first frame), and it may
// send no more than admission needs: one frame, read whole when it is no
// larger than GetAdmissionBytes of its header, and otherwise only up to that
// many bytes, which AdmitOnPrefix must find good enough to admit the
// connection before the rest is read. Anything else closes the connection,
// with a WARNING that is rate-limited, so that hosts that never join can
// neither hold the engine's memory nor flood its log.
//
// Threads and locks: the owner calls Advise, Start and Stop; the queue worker
// runs the rest of the lifecycle and the dispatch to the sinks; the network
// threads call the transport events and OnAccept. The engine lock (recursive)
// comes before a list lock, the two list locks are never held together, and
// under a list lock only the objects' SendData and Close are called. The
// listener is started and stopped without the engine lock, so an accept in progress
// cannot wait on a stop in progress. The sink list has its own lock and the
// sinks are called from a snapshot.
//
// Owners: never call Stop while holding a lock that a sink callback takes:
// Stop waits for the queue worker, which may be inside a sink.
class COrluneTransportEngine : public IOrluneTransportEvents,
                               public IOrluneAcceptorEvents,
                               public COrluneConnectionState,
                               public COrluneBaseListenerEngine,
                               public COrluneBaseQueue<COrluneMessageBase> {
public:
    // The largest frame accepted on a side channel, header included.
    static constexpr auto kMaxFrameSize = static_cast<std::uint32_t>(orlune::limits::kSideChannelFrameBytes);

    // Bounds on connections that are not admitted yet (see above). A
    // student makes one connection per engine. Its first picture is made
    // after it connected, and on a slow computer that takes a while.
    struct Limits {
        std::size_t m_nUnadmittedPerAddress = orlune::limits::kUnadmittedPerAddress;
        // In all; 0 for the bound under the descriptor limit in force.
        std::size_t m_nUnadmittedTotal = 0;
        std::chrono::seconds m_admissionDeadline = orlune::limits::kAdmissionDeadline;
        // A connection this young is only closed for a newcomer once the
        // older ones are gone and no host that comes more often holds a
        // place.
        std::chrono::milliseconds m_admissionGrace = orlune::limits::kAdmissionGrace;
    };
    // An empty tally of connections not admitted yet, as the engine keeps it.
    static COrluneAddressTally MakeUnadmittedTally();
    // The gate's bounds of connections not admitted yet under limits (the
    // total in force is GetUnadmittedBound's unless limits name one).
    static COrluneAdmissionGate::Limits UnadmittedLimits(const Limits& limits);

    explicit COrluneTransportEngine(std::uint16_t ownMcsId);
    COrluneTransportEngine(std::uint16_t ownMcsId, const Limits& limits);
    ~COrluneTransportEngine() override;

    void Advise(const std::shared_ptr<IOrluneGlobalEvents>& sink);
    void Unadvise(const std::shared_ptr<IOrluneGlobalEvents>& sink);

    void StartMessageQueue();
    void WaitMessageQueue();

    bool StartSendDataEngine(std::uint16_t port, bool startQueue);
    bool IsSendEngineStarted() const;
    bool StopSendDataEngine(bool join);
    // ip in network byte order, port in host order.
    bool StartReceiveDataEngine(std::uint32_t ip, std::uint16_t port, bool startQueue, std::uint16_t mcsId);
    bool StopReceiveDataEngine(bool join);

    // Sends to every admitted object of the list; true when every send was
    // queued (and for a list without admitted objects).
    bool SendData(orlune::eTransportObjectType type, const std::shared_ptr<COrluneMessageBase>& message);
    bool AddTransportObject(orlune::eTransportObjectType type, const std::shared_ptr<COrluneTransportObject>& object);
    // Removes every entry of object, then closes it (also when not listed).
    bool RemoveTransportObject(orlune::eTransportObjectType type,
                               const std::shared_ptr<COrluneTransportObject>& object);
    // Closes and removes the first object with that MCS id; true also when
    // there is none.
    bool RemoveTransportObjectForMCSId(orlune::eTransportObjectType type, std::uint16_t mcsId);
    bool FlushTransportObjects(orlune::eTransportObjectType type);
    // The first object with that MCS id that is not yet admitted.
    bool GetUnusedTransportObject(orlune::eTransportObjectType type, std::uint16_t mcsId,
                                  std::shared_ptr<COrluneTransportObject>& object);
    // The first object of the list with that MCS id, or empty.
    std::shared_ptr<COrluneTransportObject> FindTransportObject(orlune::eTransportObjectType type, std::uint16_t mcsId);
    // The admitted objects of the list, in list order, as they are now: a
    // caller that sends the same bytes to each with a decision per object
    // works on this copy without holding the list lock.
    std::vector<std::shared_ptr<COrluneTransportObject>> GetAdmittedTransportObjects(orlune::eTransportObjectType type);
    // The number of objects in the list (0 for an unknown type).
    std::size_t GetTransportObjectCount(orlune::eTransportObjectType type);

    // Hands message to every live sink in advise order; the AND of their
    // answers, true without sinks, false for an empty message.
    bool DispatchGlobalEvent(const std::shared_ptr<COrluneMessageBase>& message);
    // DispatchGlobalEvent, except once Stop has begun: the owner may then be
    // waiting for the worker while holding what its sink needs.
    void DispatchWhileRunning(const std::shared_ptr<COrluneMessageBase>& message);
    // The network error in event, marked as coming from source; empty for
    // any other message.
    static std::shared_ptr<COrluneEventNetworkError> TagNetworkError(const std::shared_ptr<COrluneMessageBase>& event,
                                                                     orlune::NetworkErrorSource source);
    bool SendHandShakeMessage(const std::shared_ptr<COrluneTransportObject>& object);

    std::uint16_t GetOwnMCSId() const { return m_nOwnMCSId; }
    // The bound in all under a descriptor limit (0 when it is unknown).
    static std::size_t GetUnadmittedBound(std::uint64_t descriptorLimit);
    // Accepted connections not admitted yet.
    std::size_t GetUnadmittedCount();
    void SetSocketTimeout(std::uint32_t seconds) { m_nSocketTimeout.store(seconds); }
    std::uint32_t GetSocketTimeout() const { return m_nSocketTimeout.load(); }
    orlune::ConnectionState GetConnectionState() const { return m_eConnectionState.load(); }

    // The framing answer: how many more bytes the frame needs after received
    // bytes of it are in buffer; a corrupt or oversized header gets an answer
    // no socket buffer holds.
    static std::uint32_t GetFrameBytesNeeded(std::uint32_t received, std::span<const std::uint8_t> buffer);

    // IOrluneTransportEvents defaults
    void OnConnectedEvent(const std::shared_ptr<COrluneTransportObject>& object, bool& startReceiving) override;
    std::uint32_t OnReceiveCompletionEvent(std::uint32_t received, std::span<const std::uint8_t> buffer) override;
    std::uint32_t OnUnadmittedReceiveCompletion(std::uint32_t received, std::span<const std::uint8_t> buffer,
                                                const std::shared_ptr<COrluneTransportObject>& object) override;
    void OnReceivedEvent(std::uint32_t size, std::span<const std::uint8_t> buffer,
                         const std::shared_ptr<COrluneTransportObject>& object) override;
    void OnSentEvent(const std::shared_ptr<COrluneBaseStorage>& storage,
                     const std::shared_ptr<COrluneTransportObject>& object) override;
    void OnErrorEvent(const std::shared_ptr<COrluneMessageBase>& event) override;

    virtual void OnProcessMessage(const std::shared_ptr<COrluneMessageBase>& message);
    virtual std::shared_ptr<IOrluneTransportEvents> GetInterfaceTransportEvents();
    virtual std::shared_ptr<IOrluneAcceptorEvents> GetInterfaceAcceptorEvents();
    void OnAccept(const std::shared_ptr<COrluneBaseSocket>& socket) override;

protected:
    // The lifecycle steps shared by the derived engines; className begins
    // every log text.
    bool StartEngine(const std::string& className);
    bool StopEngine(const std::string& className);
    // On the queue worker, for a local event 201: Connecting runs
    // InternalStart, Disconnecting InternalStop.
    void ProcessConnectionState();
    // Connecting -> Connected; false when a stop came first.
    bool MarkConnected();
    // Connecting -> Disconnected after a failed start; a pending stop keeps
    // its Disconnecting.
    void MarkStartFailed();

    virtual void InternalStart() {}
    virtual void InternalStop() {}
    // Right after Stop set Disconnecting, before the stop event is queued:
    // lets a periodic thread see the change.
    virtual void OnStopRequested() {}

    // Admits an accepted connection: it is sent the list's messages, its
    // frames are no longer bounded and its socket has the engine's time-out
    // again from its next frame on.
    void AdmitTransportObject(const std::shared_ptr<COrluneTransportObject>& object);
    // How many bytes of a frame with this header a connection that is not
    // admitted may send: a frame up to that size is read whole, a larger
    // one up to that size and then handed to AdmitOnPrefix; 0 refuses the
    // frame. None by default.
    virtual std::uint32_t GetAdmissionBytes(std::span<const std::uint8_t> header) const;
    // Admits object on the first GetAdmissionBytes bytes of a larger frame
    // (then true), or refuses it (false). Refuses by default.
    virtual bool AdmitOnPrefix(std::span<const std::uint8_t> prefix,
                               const std::shared_ptr<COrluneTransportObject>& object);
    // For a derived engine's OnConnectionErrorEvent: a connection that was
    // never admitted and ran out of time is said to have done so (rate-
    // limited).
    void NoteUnadmittedFailure(const std::shared_ptr<COrluneMessageBase>& event,
                               const std::shared_ptr<COrluneTransportObject>& object);

    // Stops the queue worker (and waits for it); a derived destructor calls
    // it first, so the worker never runs into a half-destroyed engine.
    void ShutdownQueue();

private:
    struct ObjectList {
        std::mutex m_lock;
        std::list<std::shared_ptr<COrluneTransportObject>> m_objects;
    };

    // The list of type, or nullptr after logging "<operation> - unhandled
    // transport object type.".
    ObjectList* SelectList(orlune::eTransportObjectType type, const char* operation);
    void ProcessMessage(const std::shared_ptr<COrluneMessageBase>& message);
    // Counts object as waiting for its admission unless its address has
    // reached the bound; false (logged) when it has. When all places are
    // taken, the connection that makes room for it is closed.
    bool CountUnadmitted(const std::shared_ptr<COrluneTransportObject>& object, std::uint32_t address);
    // Closes the connection of key, which the tally gave up for a newcomer
    // from address, unless it got admitted meanwhile.
    void EvictUnadmitted(const void* key, std::uint32_t address);
    // Forgets object's wait for admission (also when it was not counted).
    void ForgetUnadmitted(const COrluneTransportObject* object);
    // Closes and drops a connection not admitted yet; the line goes to the
    // log unless the rate limit holds it back.
    void RefuseUnadmitted(const std::shared_ptr<COrluneTransportObject>& object, const std::string& line);

    ObjectList m_sendList;
    ObjectList m_receiveList;
    std::recursive_mutex m_engineLock;
    CEventsConnectionLock<IOrluneGlobalEvents> m_sinks;
    const std::uint16_t m_nOwnMCSId;
    std::atomic<std::uint32_t> m_nSocketTimeout{0};
    // Cleared before the listener stops; a late accept is then closed.
    std::atomic<bool> m_bAccepting{false};
    // Connections waiting for admission and the bounds on them; the gate's
    // lock is taken last and never held while anything else is called.
    COrluneAdmissionGate m_unadmitted;
    // The bound in all; 0 for the one under the descriptor limit in force.
    const std::size_t m_nUnadmittedTotal;
    const std::chrono::seconds m_admissionDeadline;
    // The rate limit of the WARNING lines any host can provoke at will about
    // admission (locks itself).
    COrluneLogRateLimit m_admissionLog;
};
