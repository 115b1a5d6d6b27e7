#include "OrluneMCSNodeController.h"

#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>

#include <boost/asio/steady_timer.hpp>

#include "OrluneAsioHelpers.h"
#include "OrluneAsioLayer.h"
#include "OrluneBaseSocket.h"
#include "OrluneEventGlobal.h"
#include "OrluneEventNetworkError.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMCSConnection.h"
#include "OrluneMCSMessageRoles.h"
#include "OrluneMessageDomainConnectRequest.h"
#include "OrluneMessageDomainConnectResponse.h"
#include "OrluneMessageDomainDisconnect.h"
#include "OrluneMessageFactory.h"
#include "OrluneSocketFactory.h"

namespace {

// The link runs from a lower node up to the top provider.
constexpr std::int32_t kUpConnection = 1;
// The global event of a lower node's closed link.
constexpr std::uint32_t kConnectionClosed = 1;

void LogFailure(const char* operation, const std::string& reason) {
    orlune::LogError(std::string("COrluneMCSNodeController::") + operation + " - " + reason);
}

template <class T>
std::shared_ptr<T> Make(orlune::MessageType type) {
    return std::dynamic_pointer_cast<T>(COrluneMessageFactory::CreateMessage(type));
}

}  // namespace

COrluneMCSNodeController::COrluneMCSNodeController(const std::shared_ptr<IOrluneMCSIndicationEvents>& sink,
                                                   bool topProvider)
    : COrluneMCSNodeController(sink, topProvider, Limits()) {}

COrluneMCSNodeController::COrluneMCSNodeController(const std::shared_ptr<IOrluneMCSIndicationEvents>& sink,
                                                   bool topProvider, const Limits& limits)
    : COrluneMCSProvider(sink, limits.m_unjoined), m_limits(limits) {
    SetTopProvider(topProvider);
}

COrluneMCSNodeController::~COrluneMCSNodeController() = default;

std::int64_t COrluneMCSNodeController::MakeNodeId(std::uint32_t processId, std::uint32_t random) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(processId) << 32) | random);
}

bool COrluneMCSNodeController::Initialize(std::uint16_t port, std::uint32_t timeout) {
    return ORLUNE_GUARDED(false, [&] {
        const auto processId = static_cast<std::uint32_t>(::getpid());
        std::random_device device;
        const auto random = static_cast<std::uint32_t>(device());
        m_nProcessId = processId;
        m_nNodeId = MakeNodeId(processId, random);
        return COrluneMCSProvider::Initialize(port, timeout);
    });
}

bool COrluneMCSNodeController::Uninitialize() {
    return ORLUNE_GUARDED(false, [&] {
        m_nProcessId = 0;
        m_nNodeId = 0;
        return COrluneMCSProvider::Uninitialize();
    });
}

bool COrluneMCSNodeController::ConnectProvider(std::uint32_t domainId, std::uint32_t ipAddress, std::uint16_t port,
                                               std::uint32_t timeout) {
    return ORLUNE_GUARDED(false, [&] {
        const auto socket = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eTCPConnection);
        if (!socket) {
            LogFailure("ConnectProvider", "failed to create TCP socket.");
            return false;
        }
        socket->SetTimeout(timeout);
        std::shared_ptr<COrluneMCSConnection> connection;
        if (!CreateNotAssignedConnection(socket, connection)) {
            return false;
        }
        connection->m_nDomainId = domainId;
        if (!socket->Connect(ipAddress, port)) {
            // Nothing will ever report on this link: it must not wait in the
            // list for the provider's end.
            DropConnection(connection);
            return false;
        }
        return true;
    });
}

bool COrluneMCSNodeController::DisconnectProvider(std::uint32_t domainId, std::uint16_t userId,
                                                  orlune::q_mcs_Result_Codes reason) {
    return ORLUNE_GUARDED(false, [&] {
        const auto disconnect = Make<COrluneMessageDomainDisconnect>(orlune::eDomainDisconnect);
        if (!disconnect) {
            LogFailure("DisconnectProvider", "can't create DomainDisconnect message.");
            return false;
        }
        disconnect->m_nCallingNode = m_nNodeId;
        disconnect->m_nCallingDomain = domainId;
        disconnect->m_nReason = static_cast<std::int32_t>(reason);
        // Marked before the send: the write may be reported, and the top may
        // close the link in answer, before Disconnect returns here.
        const bool top = GetTopProvider();
        const auto link = FindLink(domainId, userId);
        if (!top) {
            // A top that closes the link (its class stopped) may do so while
            // this node is about to say goodbye on it: then nobody is left
            // to hear it.
            if (!link || !link->IsOpen()) {
                ORLUNE_LOG_LIMITED(orlune::eInfo,
                                   "COrluneMCSNodeController::DisconnectProvider - the link to the top "
                                   "is closed already; no disconnect to send.");
                return false;
            }
            link->SetLeaving();
            // Through the link itself, which takes nothing once it closed.
            if (!link->Send(disconnect)) {
                ORLUNE_LOG_LIMITED(orlune::eInfo,
                                   "COrluneMCSNodeController::DisconnectProvider - the top closed the "
                                   "link as the disconnect was sent.");
                return false;
            }
            return true;
        }
        if (link) {
            NotePendingDisconnect(link);
        }
        if (!Disconnect(domainId, userId, disconnect)) {
            if (link && top) {
                ForgetPendingDisconnect(link);
            }
            return false;
        }
        return true;
    });
}

bool COrluneMCSNodeController::WaitForDisconnectsWritten(std::chrono::milliseconds timeout) {
    return ORLUNE_GUARDED(false, [&] {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::unique_lock<std::mutex> lock(m_pendingLock);
        while (true) {
            // A link that failed or closed will never report its write.
            std::erase_if(m_mapPendingDisconnects, [](const auto& entry) {
                const auto link = entry.second.lock();
                return !link || !link->IsOpen();
            });
            if (m_mapPendingDisconnects.empty()) {
                return true;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                return false;
            }
            // Written links are signalled; closed ones only show on a look.
            m_pendingChanged.wait_for(
                lock, std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(20)));
        }
    });
}

std::shared_ptr<COrluneMCSConnection> COrluneMCSNodeController::FindLink(std::uint32_t domainId,
                                                                         std::uint16_t userId) const {
    std::shared_ptr<COrluneMCSDomain> domain;
    std::shared_ptr<COrluneMCSConnection> link;
    if (!FindDomain(domainId, domain) || !domain->GetConnection({0, userId}, link)) {
        return nullptr;
    }
    return link;
}

void COrluneMCSNodeController::NotePendingDisconnect(const std::shared_ptr<COrluneMCSConnection>& link) {
    std::lock_guard<std::mutex> lock(m_pendingLock);
    m_mapPendingDisconnects[link.get()] = link;
}

void COrluneMCSNodeController::ForgetPendingDisconnect(const std::shared_ptr<COrluneMCSConnection>& link) {
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        m_mapPendingDisconnects.erase(link.get());
    }
    m_pendingChanged.notify_all();
}

void COrluneMCSNodeController::OnDisconnectWritten(const std::shared_ptr<COrluneMCSConnection>& connection) {
    ForgetPendingDisconnect(connection);
    CloseAfterGrace(connection);
}

void COrluneMCSNodeController::CloseAfterGrace(const std::shared_ptr<COrluneMCSConnection>& connection) {
    auto timer = std::make_shared<boost::asio::steady_timer>(COrluneAsioLayer::GetInstance().GetIOService());
    timer->expires_after(m_limits.m_dismissGrace);
    std::weak_ptr<COrluneMCSProvider> weakSelf = shared_from_this();
    std::weak_ptr<COrluneMCSConnection> weakLink = connection;
    timer->async_wait([timer, weakSelf, weakLink](const boost::system::error_code& error) {
        ORLUNE_GUARDED_VOID([&] {
            const auto self = std::static_pointer_cast<COrluneMCSNodeController>(weakSelf.lock());
            const auto link = weakLink.lock();
            if (error || !self || !link || !link->IsOpen()) {
                return;
            }
            ORLUNE_LOG_LIMITED(orlune::eInfo, "COrluneMCSNodeController::CloseAfterGrace - node " +
                                                  std::to_string(link->m_nNodeId) +
                                                  " did not leave after its disconnect, connection closed.");
            self->DropConnection(link);
        });
    });
}

bool COrluneMCSNodeController::MarkIdentified(std::uint32_t domainId, std::uint16_t userId) {
    return ORLUNE_GUARDED(false, [&] {
        const auto link = FindLink(domainId, userId);
        if (!link) {
            return false;
        }
        ForgetAwaitedIdentity(link.get(), link);
        return true;
    });
}

bool COrluneMCSNodeController::ForgetAwaitedIdentity(const COrluneMCSConnection* key,
                                                     const std::weak_ptr<COrluneMCSConnection>& connection) {
    std::lock_guard<std::mutex> lock(m_identityLock);
    const auto it = m_mapAwaitingIdentity.find(key);
    // The entry may be of a later link made at the same address.
    if (it == m_mapAwaitingIdentity.end() || it->second.owner_before(connection) ||
        connection.owner_before(it->second)) {
        return false;
    }
    m_mapAwaitingIdentity.erase(it);
    return true;
}

void COrluneMCSNodeController::AwaitIdentity(const std::shared_ptr<COrluneMCSConnection>& connection) {
    const std::chrono::milliseconds deadline = m_limits.m_identityDeadline;
    if (deadline <= std::chrono::milliseconds::zero() || !connection) {
        return;
    }
    {
        // Each entry goes when its link is identified or its timer fires.
        std::lock_guard<std::mutex> lock(m_identityLock);
        m_mapAwaitingIdentity[connection.get()] = connection;
    }
    auto timer = std::make_shared<boost::asio::steady_timer>(COrluneAsioLayer::GetInstance().GetIOService());
    timer->expires_after(deadline);
    std::weak_ptr<COrluneMCSProvider> weakSelf = shared_from_this();
    std::weak_ptr<COrluneMCSConnection> weakLink = connection;
    timer->async_wait(
        [timer, weakSelf, weakLink, key = connection.get(), deadline](const boost::system::error_code& error) {
            ORLUNE_GUARDED_VOID([&] {
                const auto self = std::static_pointer_cast<COrluneMCSNodeController>(weakSelf.lock());
                if (!self || !self->ForgetAwaitedIdentity(key, weakLink)) {
                    return;
                }
                const auto link = weakLink.lock();
                if (error || !link || !link->IsOpen()) {
                    return;
                }
                ORLUNE_LOG_LIMITED(orlune::eWarning,
                                   "COrluneMCSNodeController::AwaitIdentity - node " + std::to_string(link->m_nNodeId) +
                                       " from " + orlune::MakeAddressV4(link->GetIPAddress(true)).to_string() +
                                       " did not say who it is within " + std::to_string(deadline.count()) +
                                       " ms of joining, connection closed.");
                self->DropConnection(link);
            });
        });
}

void COrluneMCSNodeController::OnConnectedEvent(const std::shared_ptr<COrluneMCSConnection>& connection) {
    ORLUNE_GUARDED_VOID([&] {
        if (!connection) {
            return;
        }
        COrluneMCSProvider::OnConnectedEvent(connection);
        // The join may have been given up while the connect completed: the
        // link was closed with the domain or the node, or is in neither list
        // now that the domain is gone. Such a link is closed here and asks
        // for nothing; one that reaches the domain before its end is closed
        // by that end.
        if (!connection->IsOpen()) {
            ORLUNE_LOG_LIMITED(orlune::eInfo,
                               "COrluneMCSNodeController::OnConnectedEvent - the link was closed as it connected.");
            return;
        }
        const std::uint32_t domainId = connection->m_nDomainId;
        const std::int64_t nodeId = m_nNodeId;
        std::shared_ptr<COrluneMCSDomain> domain;
        if (nodeId == 0 || !FindDomain(domainId, domain)) {
            ORLUNE_LOG_LIMITED(orlune::eInfo, "COrluneMCSNodeController::OnConnectedEvent - domain " +
                                                  std::to_string(domainId) +
                                                  " or this node ended as the link connected; link closed.");
            DropConnection(connection);
            return;
        }
        if (!domain->CreateConnection(nodeId, connection, GetTopProvider())) {
            LogFailure("OnConnectedEvent", "the domain refused the link; link closed.");
            DropConnection(connection);
            return;
        }
        DoDomainConnectRequest(connection);
    });
}

void COrluneMCSNodeController::OnReceivedEvent(const std::shared_ptr<COrluneMCSConnection>& connection,
                                               const std::shared_ptr<COrluneMessageBase>& message) {
    ORLUNE_GUARDED_VOID([&] {
        if (!message) {
            return;
        }
        const orlune::MessageType type = message->GetMsgType();
        if (type != orlune::eDomainConnectRequest && type != orlune::eDomainConnectResponse) {
            COrluneMCSProvider::OnReceivedEvent(connection, message);
            return;
        }
        // A request at a lower node, or a response at the top, would make
        // this side answer or announce itself to nobody.
        if (!orlune::CheckMCSMessageRole(type, GetTopProvider(), "COrluneMCSNodeController::OnReceivedEvent")) {
            return;
        }
        if (type == orlune::eDomainConnectRequest) {
            OnDomainConnectRequest(connection, message);
        } else {
            OnDomainConnectResponse(connection, message);
        }
    });
}

void COrluneMCSNodeController::OnSentEvent(const std::shared_ptr<COrluneMCSConnection>& connection,
                                           orlune::MessageType type) {
    ORLUNE_GUARDED_VOID([&] {
        switch (type) {
            case orlune::eDomainConnectRequest:
            case orlune::eDomainConnectResponse:
                return;
            case orlune::eDomainDisconnect:
                DoCloseConnection(connection);
                return;
            default:
                COrluneMCSProvider::OnSentEvent(connection, type);
                return;
        }
    });
}

void COrluneMCSNodeController::OnConnectionErrorEvent(const std::shared_ptr<COrluneMCSConnection>& connection,
                                                      const std::shared_ptr<COrluneMessageBase>& event) {
    ORLUNE_GUARDED_VOID([&] {
        const auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(event);
        // The top closes a link as soon as the lower node's disconnect
        // arrives. The node's read of that close, or the write it cuts, may
        // be reported before the node hears that its write is done: that is
        // the close the node asked for, and it is reported as such.
        if (GetTopProvider() || !connection || !connection->IsLeaving() || !error ||
            !IsFatal(error->m_eErrorCategory)) {
            COrluneMCSProvider::OnConnectionErrorEvent(connection, event);
            return;
        }
        if (!connection->IsOpen()) {
            // Closed on this side already: what its close cut is no news.
            return;
        }
        ORLUNE_LOG_LIMITED(orlune::eInfo, "COrluneMCSNodeController::OnConnectionErrorEvent - the link of node " +
                                              std::to_string(connection->m_nNodeId.load()) +
                                              " ended after its disconnect (" + error->GetErrorCategoryDescription() +
                                              "), connection closed.");
        DoCloseConnection(connection);
    });
}

bool COrluneMCSNodeController::DoDomainConnectRequest(const std::shared_ptr<COrluneMCSConnection>& connection) {
    return ORLUNE_GUARDED(false, [&] {
        if (!connection) {
            LogFailure("DoDomainConnectRequest", "null connection.");
            return false;
        }
        const auto request = Make<COrluneMessageDomainConnectRequest>(orlune::eDomainConnectRequest);
        if (!request) {
            LogFailure("DoDomainConnectRequest", "can't create DomainConnectRequest message.");
            return false;
        }
        const std::uint32_t domainId = connection->m_nDomainId;
        request->m_calling_node = m_nNodeId;
        request->m_calling_domain = domainId;
        request->m_called_domain = domainId;
        request->m_up_connection = kUpConnection;
        request->m_segmentation = orlune::kMCSWholeMessage;
        return connection->Send(request);
    });
}

bool COrluneMCSNodeController::OnDomainConnectRequest(const std::shared_ptr<COrluneMCSConnection>& connection,
                                                      const std::shared_ptr<COrluneMessageBase>& message) {
    static constexpr const char* kOperation = "OnDomainConnectRequest";
    return ORLUNE_GUARDED(false, [&] {
        const auto request = std::dynamic_pointer_cast<COrluneMessageDomainConnectRequest>(message);
        if (!request || !connection) {
            LogFailure(kOperation, "null message.");
            return false;
        }
        // Checked before the link takes the domain id: a refused link must
        // not be left half registered, or registered twice.
        std::string refusal;
        std::shared_ptr<COrluneMCSDomain> domain;
        if (!TakeNotAssignedConnection(connection)) {
            refusal = "the connection belongs to a domain already";
        } else if (request->m_calling_node == 0) {
            refusal = "node id 0";
        } else if (!FindDomain(request->m_calling_domain, domain)) {
            refusal = "no domain " + std::to_string(request->m_calling_domain);
        } else {
            std::lock_guard<std::mutex> join(m_joinLock);
            const std::uint32_t from = connection->GetIPAddress(true);
            // A node that comes back replaces its own link: that one is not counted.
            const std::size_t members = domain->CountConnectionsFrom(from, request->m_calling_node);
            if (members >= m_limits.m_nMembersPerAddress) {
                refusal =
                    std::to_string(members) + " members from " + orlune::MakeAddressV4(from).to_string() + " already";
            } else if (!CreateConnection(request->m_calling_domain, request->m_calling_node, connection)) {
                refusal = "the domain refused node " + std::to_string(request->m_calling_node);
            } else {
                // Its address brought a link that joins: it churns that much less.
                NoteJoinedFrom(from);
            }
        }
        if (!refusal.empty()) {
            ORLUNE_LOG_LIMITED(orlune::eWarning, std::string("COrluneMCSNodeController::") + kOperation + " - " +
                                                     refusal + ", connection closed.");
            DropConnection(connection);
            return false;
        }
        AwaitIdentity(connection);
        return DoDomainConnectResponse(connection, message);
    });
}

bool COrluneMCSNodeController::DoDomainConnectResponse(const std::shared_ptr<COrluneMCSConnection>& connection,
                                                       const std::shared_ptr<COrluneMessageBase>& message) {
    return ORLUNE_GUARDED(false, [&] {
        const auto request = std::dynamic_pointer_cast<COrluneMessageDomainConnectRequest>(message);
        if (!request || !connection) {
            LogFailure("DoDomainConnectResponse", "null message.");
            return false;
        }
        const auto response = Make<COrluneMessageDomainConnectResponse>(orlune::eDomainConnectResponse);
        if (!response) {
            LogFailure("DoDomainConnectResponse", "can't create DomainConnectResponse message.");
            return false;
        }
        response->m_calling_node = m_nNodeId;
        response->m_calling_domain = request->m_called_domain;
        response->m_called_domain = request->m_calling_domain;
        response->m_up_connection = request->m_up_connection;
        response->m_segmentation = request->m_segmentation;
        return connection->Send(response);
    });
}

bool COrluneMCSNodeController::OnDomainConnectResponse(const std::shared_ptr<COrluneMCSConnection>& /*connection*/,
                                                       const std::shared_ptr<COrluneMessageBase>& message) {
    return ORLUNE_GUARDED(false, [&] {
        const auto response = std::dynamic_pointer_cast<COrluneMessageDomainConnectResponse>(message);
        if (!response) {
            LogFailure("OnDomainConnectResponse", "null message.");
            return false;
        }
        // The top learns of the node before the owner starts attaching.
        SendNode(response->m_called_domain, m_nNodeId);
        return DispatchIndicationEvent(message);
    });
}

bool COrluneMCSNodeController::DoCloseConnection(const std::shared_ptr<COrluneMCSConnection>& connection) {
    return ORLUNE_GUARDED(false, [&] {
        if (!connection) {
            LogFailure("DoCloseConnection", "null connection.");
            return false;
        }
        // The top closes when the lower node's own disconnect arrives, or
        // itself once the grace has passed.
        if (connection->m_bTopProvider) {
            OnDisconnectWritten(connection);
            return true;
        }
        // The written disconnect and the top's close of the link may both
        // come, even at once; the owner hears of the close once.
        if (!connection->ClaimCloseReport()) {
            return true;
        }
        // The owner may have left the domain already (its leave does not wait
        // for the top's close): the domain's end closed its links.
        std::shared_ptr<COrluneMCSDomain> domain;
        bool closed = true;
        if (FindDomain(connection->m_nDomainId, domain)) {
            closed = domain->CloseConnection(connection->m_nNodeId);
        } else {
            connection->Close();
        }
        const auto event = Make<COrluneEventGlobal>(orlune::eEventGlobal);
        if (!event) {
            LogFailure("DoCloseConnection", "can't create event global message.");
            return false;
        }
        event->nType = kConnectionClosed;
        const bool dispatched = DispatchIndicationEvent(event);
        return closed && dispatched;
    });
}
