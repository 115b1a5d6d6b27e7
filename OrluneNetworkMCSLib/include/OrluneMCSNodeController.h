#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "OrluneMCSProvider.h"
#include "OrluneMCSResultCodes.h"
#include "OrluneNetworkMCSLimits.h"

class COrluneMCSConnection;
class COrluneMessageBase;
class IOrluneMCSIndicationEvents;

// The provider in the form the applications make it: the process's node
// id, the lower node's link to the top provider, the domain-connect
// exchange that turns a fresh link into a link of a domain, and the domain
// disconnect, after which a lower node closes its link.
//
// A top provider takes a domain-connect request only on a link that belongs
// to no domain yet, for a domain it holds, from a node id other than 0 and
// while the domain holds fewer than the member bound of links whose peer has
// the link's address; any other request closes the link unanswered. When
// the owner gives an identity deadline, a node that joined must be marked
// identified by the owner within it, or its link is closed and removed: a
// host that joins and never says who it is would otherwise hold its link
// for good, past every bound on links that have not joined.
//
// A lower node's link reports its close (a global event) once after the
// node's own DomainDisconnect: when the write is reported or, should the top
// close the link first, when that close arrives; the latter is the end the
// node asked for, not a network error.
//
// A link the top provider disconnects is closed by the top itself a short
// grace after the DomainDisconnect was written, unless the lower node's own
// disconnect closed it first: a student that ignores its dismissal must not
// keep its link, its user id and its channels. Before tearing a domain down
// the owner may wait (bounded) until every such DomainDisconnect is written,
// since closing a link drops what is still queued on it.
class COrluneMCSNodeController : public COrluneMCSProvider {
public:
    // The node's bounds and graces, fixed for its life.
    struct Limits {
        // How long the top keeps a disconnected link open after its
        // DomainDisconnect was written.
        std::chrono::milliseconds m_dismissGrace = orlune::limits::kDismissGrace;
        // Members of one domain whose peer has one address, at most.
        std::size_t m_nMembersPerAddress = orlune::limits::kMembersPerAddress;
        // How long a node that joined may take to be marked identified; 0
        // for no deadline.
        std::chrono::milliseconds m_identityDeadline{0};
        // Links that have not joined yet.
        COrluneAdmissionGate::Limits m_unjoined = COrluneMCSProvider::UnjoinedLimits();
    };

    // With the default limits.
    COrluneMCSNodeController(const std::shared_ptr<IOrluneMCSIndicationEvents>& sink, bool topProvider);
    COrluneMCSNodeController(const std::shared_ptr<IOrluneMCSIndicationEvents>& sink, bool topProvider,
                             const Limits& limits);
    ~COrluneMCSNodeController() override;

    // Makes a new node id, then listens on the port when top provider.
    bool Initialize(std::uint16_t port, std::uint32_t timeout);
    // Clears the node id, then stops listening when top provider.
    bool Uninitialize();

    // Opens a lower node's link to the top provider (ip in network order);
    // true when the connect started. The outcome arrives as the domain
    // connect, or as a network-error indication.
    bool ConnectProvider(std::uint32_t domainId, std::uint32_t ipAddress, std::uint16_t port, std::uint32_t timeout);
    // Sends a DomainDisconnect with the reason on the link of the user.
    bool DisconnectProvider(std::uint32_t domainId, std::uint16_t userId, orlune::q_mcs_Result_Codes reason);

    // Waits until every DomainDisconnect the top sent has been written or its
    // link has closed; false when timeout passed first.
    bool WaitForDisconnectsWritten(std::chrono::milliseconds timeout);

    // The owner knows who the user of the domain is: its link is kept past
    // the identity deadline. False when there is no such user.
    bool MarkIdentified(std::uint32_t domainId, std::uint16_t userId);

    void OnConnectedEvent(const std::shared_ptr<COrluneMCSConnection>& connection) override;
    void OnReceivedEvent(const std::shared_ptr<COrluneMCSConnection>& connection,
                         const std::shared_ptr<COrluneMessageBase>& message) override;
    void OnSentEvent(const std::shared_ptr<COrluneMCSConnection>& connection, orlune::MessageType type) override;
    void OnConnectionErrorEvent(const std::shared_ptr<COrluneMCSConnection>& connection,
                                const std::shared_ptr<COrluneMessageBase>& event) override;

    bool DoDomainConnectRequest(const std::shared_ptr<COrluneMCSConnection>& connection);
    bool OnDomainConnectRequest(const std::shared_ptr<COrluneMCSConnection>& connection,
                                const std::shared_ptr<COrluneMessageBase>& message);
    bool DoDomainConnectResponse(const std::shared_ptr<COrluneMCSConnection>& connection,
                                 const std::shared_ptr<COrluneMessageBase>& request);
    bool OnDomainConnectResponse(const std::shared_ptr<COrluneMCSConnection>& connection,
                                 const std::shared_ptr<COrluneMessageBase>& message);
    bool DoCloseConnection(const std::shared_ptr<COrluneMCSConnection>& connection);

    // The process id in the high 32 bits, random in the low 32: two
    // processes that start together still differ, even with equal ids.
    static std::int64_t MakeNodeId(std::uint32_t processId, std::uint32_t random);

    // Set by Initialize, 0 before it and after Uninitialize; read by the
    // owner and the handlers.
    std::atomic<std::uint32_t> m_nProcessId{0};
    std::atomic<std::int64_t> m_nNodeId{0};

private:
    // The link of the user; empty when there is none.
    std::shared_ptr<COrluneMCSConnection> FindLink(std::uint32_t domainId, std::uint16_t userId) const;
    // The top's DomainDisconnect on the link is about to be queued, or
    // could not be.
    void NotePendingDisconnect(const std::shared_ptr<COrluneMCSConnection>& link);
    void ForgetPendingDisconnect(const std::shared_ptr<COrluneMCSConnection>& link);
    // It was written: the link closes after the grace unless closed before.
    void OnDisconnectWritten(const std::shared_ptr<COrluneMCSConnection>& connection);
    void CloseAfterGrace(const std::shared_ptr<COrluneMCSConnection>& connection);

    // The link joined: it is closed at the identity deadline unless marked
    // identified by then.
    void AwaitIdentity(const std::shared_ptr<COrluneMCSConnection>& connection);
    // Forgets the wait for the identity of the link kept under key; false
    // when that link was not waiting.
    bool ForgetAwaitedIdentity(const COrluneMCSConnection* key, const std::weak_ptr<COrluneMCSConnection>& connection);

    const Limits m_limits;
    // Held over the count of an address's members and the registration of a
    // join, so that joins at once from one address keep to the bound.
    std::mutex m_joinLock;
    // Joined links not yet identified.
    std::mutex m_identityLock;
    std::map<const COrluneMCSConnection*, std::weak_ptr<COrluneMCSConnection>> m_mapAwaitingIdentity;
    // Links whose DomainDisconnect is queued but not yet written.
    std::mutex m_pendingLock;
    std::condition_variable m_pendingChanged;
    std::map<const COrluneMCSConnection*, std::weak_ptr<COrluneMCSConnection>> m_mapPendingDisconnects;
};
