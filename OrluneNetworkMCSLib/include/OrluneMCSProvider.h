#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "OrluneAcceptorEvents.h"
#include "OrluneAdmissionGate.h"
#include "OrluneBaseListenerEngine.h"
#include "OrluneLogRateLimit.h"
#include "OrluneMCSConnectionEvents.h"
#include "OrluneMCSDomain.h"
#include "OrluneMCSTypes.h"
#include "OrluneMessageType.h"
#include "OrluneNetworkErrors.h"

class COrluneBaseSocket;
class COrluneMCSConnection;
class COrluneMemoryBuffer;
class COrluneMessageBase;
class IOrluneMCSIndicationEvents;

// The door to the multipoint layer: the application's domains by id, the
// links that belong to no domain yet, listening for links on the top
// provider, the routing of every received message to the handler of its
// link's domain, and the indications that go up to the owner. Its public
// operations address a domain by id and forward to it.
//
// Made only as a COrluneMCSNodeController, always owned by a shared pointer.
//
// The domain map and the list of unassigned links each have a mutex that is
// held only to read or change them, never while a domain handler, a link
// or the owner's sink runs: the owner calls back in from its indications.
//
// A link that fails (a send, a receive or a connect) is closed and taken out
// of its domain or the unassigned list once its network-error event has
// gone up; a time-out is only reported, except for a link that still
// belongs to no domain, which is closed as well.
class COrluneMCSProvider : public IOrluneAcceptorEvents,
                           public IOrluneMCSConnectionEvents,
                           public COrluneBaseListenerEngine,
                           public std::enable_shared_from_this<COrluneMCSProvider> {
public:
    // unjoined bounds the links that have not joined (see UnjoinedLimits).
    COrluneMCSProvider(const std::shared_ptr<IOrluneMCSIndicationEvents>& sink,
                       const COrluneAdmissionGate::Limits& unjoined);
    // Closes the links that belong to no domain yet; the domains close
    // theirs as they go.
    ~COrluneMCSProvider() override;

    COrluneMCSProvider(const COrluneMCSProvider&) = delete;
    COrluneMCSProvider& operator=(const COrluneMCSProvider&) = delete;

    void SetTopProvider(bool topProvider);
    bool GetTopProvider() const;

    // The top provider listens on the port; a lower node does nothing.
    bool Initialize(std::uint16_t port, std::uint32_t timeout);
    // The top provider stops listening, which closes the sockets it accepted;
    // a lower node closes the links it is still opening.
    bool Uninitialize();

    bool FindDomain(std::uint32_t domainId, std::shared_ptr<COrluneMCSDomain>& domain) const;
    bool CreateDomain(std::uint32_t domainId);
    // Closes the domain's links, and on a lower node also the links it is
    // still opening to the domain's top: a join given up while its connect
    // completes must leave no link behind, whichever comes first.
    bool DeleteDomain(std::uint32_t domainId);

    // --- Forwarding to a domain ---

    // userId is 0xFFFF unless the domain gave one.
    bool AttachUser(std::uint32_t domainId, std::uint16_t& userId);
    // Sends the user-id request of a lower node.
    bool AttachUser(std::uint32_t domainId, std::int64_t nodeId);
    bool DetachUser(std::uint32_t domainId, std::uint16_t userId);
    bool DetachUserIndication(std::uint32_t domainId, std::uint16_t userId, std::int64_t nodeId);
    bool SendDataRequest(std::uint32_t domainId, const orlune::_q_mcs_Connection& target, std::int64_t sendingNode,
                         std::uint16_t senderId, std::uint16_t channelId, const COrluneMemoryBuffer& data);
    // The message is saved whole, header included, and sent as the data.
    bool SendDataRequest(std::uint32_t domainId, const orlune::_q_mcs_Connection& target, std::int64_t sendingNode,
                         std::uint16_t senderId, std::uint16_t channelId,
                         const std::shared_ptr<COrluneMessageBase>& message);
    // The same data to several links of the domain: framed once, the one
    // frame is queued on every link. True when every link took it.
    bool SendDataRequest(std::uint32_t domainId, const std::vector<orlune::_q_mcs_Connection>& targets,
                         std::int64_t sendingNode, std::uint16_t senderId, std::uint16_t channelId,
                         const COrluneMemoryBuffer& data);
    bool SendDataRequest(std::uint32_t domainId, const std::vector<orlune::_q_mcs_Connection>& targets,
                         std::int64_t sendingNode, std::uint16_t senderId, std::uint16_t channelId,
                         const std::shared_ptr<COrluneMessageBase>& message);
    bool LeaveChannel(std::uint32_t domainId, std::uint16_t channelId);
    bool ChannelConvene(std::uint32_t domainId, std::uint16_t ownerId, std::uint16_t& channelId);
    bool ChannelDisband(std::uint32_t domainId, std::uint16_t channelId);
    bool AdmitUsers(std::uint32_t domainId, std::uint16_t ownerId, std::uint16_t channelId,
                    const std::vector<std::uint16_t>& userIds);
    bool ExpelUsers(std::uint32_t domainId, std::uint16_t ownerId, std::uint16_t channelId,
                    const std::vector<std::uint16_t>& userIds);
    bool IsOpen(std::uint32_t domainId, const orlune::_q_mcs_Connection& connection);
    // The local IPv4 address of the addressed link, network order.
    bool GetIPAddress(std::uint32_t domainId, const orlune::_q_mcs_Connection& connection, std::uint32_t& address);
    // The IPv4 address of the addressed link's peer, network order (0 for a
    // link no longer open); false when there is no such link. What ties
    // another connection of a peer to its classroom link.
    bool GetPeerIPAddress(std::uint32_t domainId, const orlune::_q_mcs_Connection& connection, std::uint32_t& address);
    bool CreateConnection(std::uint32_t domainId, std::int64_t nodeId,
                          const std::shared_ptr<COrluneMCSConnection>& connection);
    bool CloseConnection(std::uint32_t domainId, std::int64_t nodeId);
    bool SendNode(std::uint32_t domainId, std::int64_t nodeId);
    bool Disconnect(std::uint32_t domainId, std::uint16_t userId, const std::shared_ptr<COrluneMessageBase>& message);

    // --- Links and events ---

    // Links that have not completed domain connect are bounded, in total
    // and per remote address. An accepted connection from an address that
    // holds its bound of links older than the grace is closed at once
    // (younger ones do not count yet: many students behind one NAT or on a
    // terminal server connect together, each asking to join a moment
    // later); one that finds the total reached takes the place of another
    // link (COrluneAdmissionGate): one older than the grace first, else
    // one of the host that came most often lately, so that a student whose
    // first frame is slow over the network is not closed by hosts that
    // reconnect over and over. Either with a WARNING.
    //
    // An empty tally of links that have not joined, as the provider keeps it
    // by default.
    static COrluneAddressTally MakeUnjoinedTally();
    // The default bounds of links that have not joined
    // (limits::kUnjoinedLinks, kUnjoinedLinksPerAddress, kUnjoinedGrace).
    static COrluneAdmissionGate::Limits UnjoinedLimits();

    void OnAccept(const std::shared_ptr<COrluneBaseSocket>& socket) override;
    // A link on the socket, registered as its sink and kept unassigned.
    bool CreateNotAssignedConnection(const std::shared_ptr<COrluneBaseSocket>& socket,
                                     std::shared_ptr<COrluneMCSConnection>& connection);
    void PushNotAssignedConnection(const std::shared_ptr<COrluneMCSConnection>& connection);
    // True whether or not the link was in the list.
    bool PopNotAssignConnection(const std::shared_ptr<COrluneMCSConnection>& connection);

    void OnConnectedEvent(const std::shared_ptr<COrluneMCSConnection>& connection) override;
    void OnReceivedEvent(const std::shared_ptr<COrluneMCSConnection>& connection,
                         const std::shared_ptr<COrluneMessageBase>& message) override;
    void OnSentEvent(const std::shared_ptr<COrluneMCSConnection>& connection, orlune::MessageType type) override;
    void OnErrorEvent(const std::shared_ptr<COrluneMessageBase>& event) override;
    void OnConnectionErrorEvent(const std::shared_ptr<COrluneMCSConnection>& connection,
                                const std::shared_ptr<COrluneMessageBase>& event) override;

    // Hands the message to the owner's sink on the calling thread; false when
    // the message is empty or the sink is gone.
    bool DispatchIndicationEvent(const std::shared_ptr<COrluneMessageBase>& message);

    // The handler of a message type, or none for a type no domain takes.
    static COrluneMCSDomain::Handler GetHandler(orlune::MessageType type);
    // The failures after which a link can carry nothing any more.
    static bool IsFatal(orlune::NetworkErrorCategory category);

protected:
    // Takes the link out of the unassigned list; false when it was not there.
    bool TakeNotAssignedConnection(const std::shared_ptr<COrluneMCSConnection>& connection);
    bool IsNotAssignedConnection(const std::shared_ptr<COrluneMCSConnection>& connection) const;
    // Closes the link and forgets it wherever it is: the unassigned list or
    // the domain it names.
    void DropConnection(const std::shared_ptr<COrluneMCSConnection>& connection);
    // Closes and forgets the links that belong to no domain yet: of every
    // domain, or only those opened towards domainId.
    void CloseNotAssignedConnections(std::optional<std::uint32_t> domainId);
    std::size_t GetNotAssignedCount() const;
    // False (with its WARNING) when an accepted link from the address would
    // exceed its address's bound on links that have not joined; when the
    // total is reached, closes the link that makes room for it.
    bool MakeRoomForUnjoined(std::uint32_t address);
    // A link accepted from the address joined a domain: the address ranks
    // that much less as a host whose links go without joining.
    void NoteJoinedFrom(std::uint32_t address);

private:
    // The message saved whole, header included, as channel data; false
    // (logged) when it cannot be.
    static bool SaveAsData(const std::shared_ptr<COrluneMessageBase>& message, COrluneMemoryBuffer& data);
    // The domain of the id; empty, after an ERROR "COrluneMCSProvider::<label>
    // - domain doesn't exist.", when there is none.
    std::shared_ptr<COrluneMCSDomain> DomainFor(std::uint32_t domainId, const char* label) const;
    // operation(domain) for the domain of the id; false when there is no such
    // domain or, after an ERROR "COrluneMCSProvider::<label> - <refusal>",
    // when the operation fails.
    template <class Operation>
    bool OnDomain(std::uint32_t domainId, const char* label, const char* refusal, Operation&& operation) const;

    std::weak_ptr<IOrluneMCSIndicationEvents> m_wpIndicationEvents;
    std::atomic<bool> m_bTopProvider{false};
    mutable std::mutex m_mutexDomains;
    std::map<std::uint32_t, std::shared_ptr<COrluneMCSDomain>> m_mapDomains;
    mutable std::mutex m_mutexNotAssigned;
    std::list<std::shared_ptr<COrluneMCSConnection>> m_listNotAssignedConnections;
    // The remote address of every accepted link in the list; changed under
    // m_mutexNotAssigned, so that it and the list agree.
    COrluneAdmissionGate m_unjoined;
    // Lines a remote host provokes at will.
    mutable COrluneLogRateLimit m_refusalLog;
};
