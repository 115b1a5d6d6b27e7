// The provider's links: unassigned links, the routing of received messages
// to the domain's handlers, indications, network errors, and data requests
// that carry a whole message.

#include "OrluneMCSProvider.h"

#include <algorithm>
#include <string>

#include "OrluneAsioHelpers.h"
#include "OrluneBaseSocket.h"
#include "OrluneEventNetworkError.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMCSConnection.h"
#include "OrluneMCSIndicationEvents.h"
#include "OrluneMCSMessageRoles.h"
#include "OrluneMemStorage.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneMessageBase.h"
#include "OrluneNetworkErrors.h"
#include "OrluneNetworkMCSLimits.h"

namespace {

// Most messages fit in one step.
constexpr std::uint32_t kMessageGrowStep = 4096;

bool IsTimeOut(orlune::NetworkErrorCategory category) {
    return category == orlune::eReceiveTimedOut || category == orlune::eSendTimedOut;
}

}  // namespace

bool COrluneMCSProvider::IsFatal(orlune::NetworkErrorCategory category) {
    return orlune::IsLinkBroken(category);
}

COrluneMCSDomain::Handler COrluneMCSProvider::GetHandler(orlune::MessageType type) {
    switch (type) {
        case orlune::eListNodes:
            return &COrluneMCSDomain::OnListNodes;
        case orlune::eUserIdRequest:
            return &COrluneMCSDomain::OnUserIdRequest;
        case orlune::eUserIdResponse:
            return &COrluneMCSDomain::OnUserIdResponse;
        case orlune::eChannelJoinRequest:
            return &COrluneMCSDomain::OnChannelJoinRequest;
        case orlune::eChannelJoinResponse:
            return &COrluneMCSDomain::OnChannelJoinResponse;
        case orlune::eDeleteListUsers:
            return &COrluneMCSDomain::OnDeleteListUsers;
        case orlune::eDomainDisconnect:
            return &COrluneMCSDomain::OnDomainDisconnect;
        case orlune::eChannelSend:
            return &COrluneMCSDomain::OnChannelSend;
        case orlune::eChannelAdmit:
            return &COrluneMCSDomain::OnChannelAdmit;
        case orlune::eChannelExpel:
            return &COrluneMCSDomain::OnChannelExpel;
        case orlune::eDataContainer:
            return &COrluneMCSDomain::OnDataContainer;
        case orlune::eEventGlobal:
            return &COrluneMCSDomain::OnEventGlobal;
        default:
            return nullptr;
    }
}

void COrluneMCSProvider::OnAccept(const std::shared_ptr<COrluneBaseSocket>& socket) {
    ORLUNE_GUARDED_VOID([&] {
        const std::uint32_t address = socket ? socket->GetIPAddress(true) : 0;
        if (socket && !MakeRoomForUnjoined(address)) {
            // Closed before it reads a byte: peers that never join must not
            // crowd out the students that do.
            socket->Close();
            return;
        }
        if (socket) {
            // A lower node whose cable is pulled says nothing, and the
            // system would retry what we send it for a quarter of an hour:
            // the link must fail within a bound of its own, or the node
            // stays a member of the domain that nobody hears from.
            socket->WatchPeer(static_cast<std::uint32_t>(socket->GetTimeout() * orlune::limits::kPeerSilenceTimeouts));
        }
        std::shared_ptr<COrluneMCSConnection> connection;
        if (!CreateNotAssignedConnection(socket, connection)) {
            orlune::LogError("COrluneMCSProvider::OnAccept - can't create MCS connection.");
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutexNotAssigned);
        // Only while it is still unassigned: it may already have joined or failed.
        if (std::find(m_listNotAssignedConnections.begin(), m_listNotAssignedConnections.end(), connection) !=
            m_listNotAssignedConnections.end()) {
            m_unjoined.Count(connection.get(), address);
        }
    });
}

bool COrluneMCSProvider::MakeRoomForUnjoined(std::uint32_t address) {
    COrluneAdmissionGate::Verdict verdict;
    std::shared_ptr<COrluneMCSConnection> oldest;
    {
        std::lock_guard<std::mutex> lock(m_mutexNotAssigned);
        // Counted once its link is made, if it is still unassigned then.
        verdict = m_unjoined.Enter(address, nullptr);
        if (verdict.m_pEvicted) {
            const void* evicted = verdict.m_pEvicted;
            const auto it = std::find_if(m_listNotAssignedConnections.begin(), m_listNotAssignedConnections.end(),
                                         [evicted](const auto& link) { return link.get() == evicted; });
            if (it != m_listNotAssignedConnections.end()) {
                oldest = *it;
                m_listNotAssignedConnections.erase(it);
            }
        }
    }
    const bool room = verdict.m_bKept;
    const std::size_t fromAddress = verdict.m_nFromAddress;
    const std::size_t maxTotal = verdict.m_nTotal;
    const std::size_t maxPerAddress = verdict.m_nPerAddress;
    const std::string from = orlune::MakeAddressV4(address).to_string();
    if (!room) {
        if (fromAddress < maxPerAddress) {
            m_refusalLog.Warning("COrluneMCSProvider::OnAccept - " + std::to_string(maxTotal) +
                                 " links have not joined yet; the connection from " + from + " is closed.");
        } else {
            m_refusalLog.Warning("COrluneMCSProvider::OnAccept - " + std::to_string(fromAddress) + " links from " +
                                 from + " have not joined yet; the connection is closed.");
        }
        return false;
    }
    if (oldest) {
        // All places are taken: the host that holds the most gives up its
        // oldest, so that a student that has yet to join always gets in.
        m_refusalLog.Warning("COrluneMCSProvider::OnAccept - " + std::to_string(maxTotal) +
                             " links have not joined yet; the oldest from " +
                             orlune::MakeAddressV4(oldest->GetIPAddress(true)).to_string() +
                             " is closed for the connection from " + from + ".");
        oldest->Close();
    }
    return true;
}

void COrluneMCSProvider::NoteJoinedFrom(std::uint32_t address) {
    m_unjoined.NoteAdmitted(address);
}

bool COrluneMCSProvider::CreateNotAssignedConnection(const std::shared_ptr<COrluneBaseSocket>& socket,
                                                     std::shared_ptr<COrluneMCSConnection>& connection) {
    return ORLUNE_GUARDED(false, [&] {
        std::shared_ptr<COrluneMCSProvider> self = shared_from_this();
        std::shared_ptr<COrluneMCSConnection> created;
        if (socket) {
            created = std::make_shared<COrluneMCSConnection>(self, socket, m_bTopProvider);
        }
        connection = created;
        if (!created) {
            orlune::LogError("COrluneMCSProvider::CreateNotAssignedConnection - failed to create MCS connection.");
            return false;
        }
        socket->AdviseListener(created);
        PushNotAssignedConnection(created);
        return true;
    });
}

void COrluneMCSProvider::PushNotAssignedConnection(const std::shared_ptr<COrluneMCSConnection>& connection) {
    ORLUNE_GUARDED_VOID([&] {
        std::lock_guard<std::mutex> lock(m_mutexNotAssigned);
        m_listNotAssignedConnections.push_back(connection);
    });
}

bool COrluneMCSProvider::PopNotAssignConnection(const std::shared_ptr<COrluneMCSConnection>& connection) {
    TakeNotAssignedConnection(connection);
    return true;
}

bool COrluneMCSProvider::TakeNotAssignedConnection(const std::shared_ptr<COrluneMCSConnection>& connection) {
    std::lock_guard<std::mutex> lock(m_mutexNotAssigned);
    const auto it = std::find(m_listNotAssignedConnections.begin(), m_listNotAssignedConnections.end(), connection);
    if (it == m_listNotAssignedConnections.end()) {
        return false;
    }
    // The caller holds the link; the entry's reference may go under the lock.
    m_listNotAssignedConnections.erase(it);
    m_unjoined.Forget(connection.get());
    return true;
}

bool COrluneMCSProvider::IsNotAssignedConnection(const std::shared_ptr<COrluneMCSConnection>& connection) const {
    std::lock_guard<std::mutex> lock(m_mutexNotAssigned);
    return std::find(m_listNotAssignedConnections.begin(), m_listNotAssignedConnections.end(), connection) !=
           m_listNotAssignedConnections.end();
}

std::size_t COrluneMCSProvider::GetNotAssignedCount() const {
    std::lock_guard<std::mutex> lock(m_mutexNotAssigned);
    return m_listNotAssignedConnections.size();
}

void COrluneMCSProvider::DropConnection(const std::shared_ptr<COrluneMCSConnection>& connection) {
    if (!connection) {
        return;
    }
    if (!TakeNotAssignedConnection(connection)) {
        std::shared_ptr<COrluneMCSDomain> domain;
        if (FindDomain(connection->m_nDomainId, domain)) {
            domain->RemoveConnection(connection);
        }
    }
    // Also when neither held it any more: its socket must not stay open.
    connection->Close();
}

void COrluneMCSProvider::CloseNotAssignedConnections(std::optional<std::uint32_t> domainId) {
    std::vector<std::shared_ptr<COrluneMCSConnection>> closing;
    {
        std::lock_guard<std::mutex> lock(m_mutexNotAssigned);
        for (auto it = m_listNotAssignedConnections.begin(); it != m_listNotAssignedConnections.end();) {
            const auto& link = *it;
            if (link && domainId && link->m_nDomainId != *domainId) {
                ++it;
                continue;
            }
            if (link) {
                m_unjoined.Forget(link.get());
                closing.push_back(link);
            }
            it = m_listNotAssignedConnections.erase(it);
        }
    }
    // Closed outside the lock, which is held only to read or change the list.
    for (const auto& link : closing) {
        link->Close();
    }
}

void COrluneMCSProvider::OnConnectedEvent(const std::shared_ptr<COrluneMCSConnection>& connection) {
    ORLUNE_GUARDED_VOID([&] { PopNotAssignConnection(connection); });
}

void COrluneMCSProvider::OnReceivedEvent(const std::shared_ptr<COrluneMCSConnection>& connection,
                                         const std::shared_ptr<COrluneMessageBase>& message) {
    ORLUNE_GUARDED_VOID([&] {
        if (!connection || !message) {
            return;
        }
        std::shared_ptr<COrluneMCSDomain> domain;
        if (!FindDomain(connection->m_nDomainId, domain)) {
            // The domain ended (the class stopped) while its links still
            // carried the members' last words, or the peer named none.
            ORLUNE_LOG_LIMITED(orlune::eInfo, "COrluneMCSProvider::OnReceivedEvent - " + message->GetMessageName() +
                                                  " of node " + std::to_string(connection->m_nNodeId.load()) +
                                                  " for no running domain, dropped.");
            return;
        }
        const orlune::MessageType type = message->GetMsgType();
        if (type == orlune::eUnknownMessage) {
            ORLUNE_LOG_LIMITED(orlune::eError, "COrluneMCSProvider::OnDataReceived - unknown message received.");
            return;
        }
        if (orlune::IsLocalEventType(type)) {
            ORLUNE_LOG_LIMITED(orlune::eWarning, "COrluneMCSProvider::OnReceivedEvent - local event type " +
                                                     std::to_string(static_cast<std::uint32_t>(type)) + " from node " +
                                                     std::to_string(connection->m_nNodeId.load()) + " user " +
                                                     std::to_string(connection->m_nUserId.load()) + ", dropped.");
            return;
        }
        const COrluneMCSDomain::Handler handler = GetHandler(type);
        if (handler == nullptr) {
            return;
        }
        std::shared_ptr<COrluneMessageBase> indication;
        if ((domain.get()->*handler)(connection, message, indication) && indication) {
            DispatchIndicationEvent(indication);
        }
    });
}

void COrluneMCSProvider::OnSentEvent(const std::shared_ptr<COrluneMCSConnection>& /*connection*/,
                                     orlune::MessageType /*type*/) {}

void COrluneMCSProvider::OnErrorEvent(const std::shared_ptr<COrluneMessageBase>& event) {
    ORLUNE_GUARDED_VOID([&] { DispatchIndicationEvent(event); });
}

void COrluneMCSProvider::OnConnectionErrorEvent(const std::shared_ptr<COrluneMCSConnection>& connection,
                                                const std::shared_ptr<COrluneMessageBase>& event) {
    ORLUNE_GUARDED_VOID([&] {
        // The owner hears of it first, while the link still carries its ids.
        OnErrorEvent(event);
        const auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(event);
        if (!connection || !error) {
            return;
        }
        const orlune::NetworkErrorCategory category = error->m_eErrorCategory;
        // A broken link would otherwise keep its socket, its place in the
        // domain and its user id for the whole session. A receive time-out
        // is the owner's to judge, unless the link never joined a domain: no
        // owner knows of it, and a peer that stays silent must not hold it
        // open.
        const bool drop = IsFatal(category) || (IsTimeOut(category) && IsNotAssignedConnection(connection));
        if (!drop) {
            return;
        }
        ORLUNE_LOG_LIMITED(orlune::eInfo, "COrluneMCSProvider::OnErrorEvent - closing the connection of node " +
                                              std::to_string(connection->m_nNodeId.load()) + " user " +
                                              std::to_string(connection->m_nUserId.load()) + " after " +
                                              error->GetErrorCategoryDescription() + ".");
        DropConnection(connection);
    });
}

bool COrluneMCSProvider::DispatchIndicationEvent(const std::shared_ptr<COrluneMessageBase>& message) {
    return ORLUNE_GUARDED(false, [&] {
        if (!message) {
            orlune::LogWarning("COrluneMCSProvider::DispatchIndicationEvent - null message.");
            return false;
        }
        const std::shared_ptr<IOrluneMCSIndicationEvents> sink = m_wpIndicationEvents.lock();
        if (!sink) {
            return false;
        }
        return sink->OnIndicationEvent(message);
    });
}

bool COrluneMCSProvider::SendDataRequest(std::uint32_t domainId, const orlune::_q_mcs_Connection& target,
                                         std::int64_t sendingNode, std::uint16_t senderId, std::uint16_t channelId,
                                         const std::shared_ptr<COrluneMessageBase>& message) {
    return ORLUNE_GUARDED(false, [&] {
        COrluneMemoryBuffer data;
        return SaveAsData(message, data) && SendDataRequest(domainId, target, sendingNode, senderId, channelId, data);
    });
}

bool COrluneMCSProvider::SendDataRequest(std::uint32_t domainId, const std::vector<orlune::_q_mcs_Connection>& targets,
                                         std::int64_t sendingNode, std::uint16_t senderId, std::uint16_t channelId,
                                         const std::shared_ptr<COrluneMessageBase>& message) {
    return ORLUNE_GUARDED(false, [&] {
        COrluneMemoryBuffer data;
        return SaveAsData(message, data) && SendDataRequest(domainId, targets, sendingNode, senderId, channelId, data);
    });
}

bool COrluneMCSProvider::SaveAsData(const std::shared_ptr<COrluneMessageBase>& message, COrluneMemoryBuffer& data) {
    COrluneMemStorage storage(kMessageGrowStep);
    if (!message || !message->Save(storage)) {
        orlune::LogError("COrluneMCSProvider::SendDataRequest - failed to save message.");
        return false;
    }
    std::uint32_t count = 0;
    storage.GetWrittenBytesCount(count);
    // Sent without its bytes, the message would arrive as empty data while
    // the caller took it for delivered.
    if (!data.WriteBytes(storage.GetAsMemoryBuffer(), count)) {
        orlune::LogError("COrluneMCSProvider::SendDataRequest - can't copy " + std::to_string(count) +
                         " bytes of the message.");
        return false;
    }
    return true;
}
