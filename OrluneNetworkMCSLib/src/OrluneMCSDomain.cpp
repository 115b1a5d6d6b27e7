// The users-and-nodes half of the domain: links, user ids, the node list,
// user removal and domain disconnect. The channel half is in
// OrluneMCSDomainChannels.cpp.

#include "OrluneMCSDomain.h"

#include <string>

#include "OrluneEventStudentLeave.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMCSConnection.h"
#include "OrluneMCSDomainChecks.h"
#include "OrluneMessageChannelJoinRequest.h"
#include "OrluneMessageDeleteListUsers.h"
#include "OrluneMessageDomainDisconnect.h"
#include "OrluneMessageListNodes.h"
#include "OrluneMessageUserIdRequest.h"
#include "OrluneMessageUserIdResponse.h"

COrluneMCSDomain::COrluneMCSDomain(std::uint32_t domainId) : m_nDomainId(domainId) {}

COrluneMCSDomain::~COrluneMCSDomain() = default;

bool COrluneMCSDomain::CreateUserId(std::uint16_t& userId) {
    return ORLUNE_GUARDED(false, [&] { return m_channelManager.CreateUserChannel(userId); });
}

bool COrluneMCSDomain::CreateConnection(std::int64_t nodeId, const std::shared_ptr<COrluneMCSConnection>& connection,
                                        bool topProvider) {
    return ORLUNE_GUARDED(false, [&] {
        if (!connection) {
            orlune::LogError("COrluneMCSDomain::CreateConnection - null connection.");
            return false;
        }
        if (nodeId == 0) {
            ORLUNE_LOG_LIMITED(orlune::eWarning, "COrluneMCSDomain::CreateConnection - node id 0 refused.");
            return false;
        }
        // A registered link carries its node id. Taking it again, under
        // another id, would leave a second map entry behind that names it.
        if (connection->m_nNodeId != 0) {
            ORLUNE_LOG_LIMITED(orlune::eWarning, "COrluneMCSDomain::CreateConnection - the connection of node " +
                                                     std::to_string(connection->m_nNodeId.load()) +
                                                     " is registered already, refused.");
            return false;
        }
        return m_connectionManager.InitializeConnection(nodeId, connection, topProvider);
    });
}

bool COrluneMCSDomain::CloseConnection(std::int64_t nodeId) {
    return ORLUNE_GUARDED(false, [&] {
        std::shared_ptr<COrluneMCSConnection> connection;
        m_connectionManager.GetConnection(orlune::MCSNodeAddress(nodeId), connection);
        const std::uint16_t user = DepartingUser(connection);
        if (!m_connectionManager.Close(orlune::MCSNodeAddress(nodeId))) {
            return false;
        }
        m_channelManager.ForgetUser(user);
        return true;
    });
}

bool COrluneMCSDomain::RemoveConnection(const std::shared_ptr<COrluneMCSConnection>& connection) {
    return ORLUNE_GUARDED(false, [&] {
        const std::uint16_t user = DepartingUser(connection);
        if (!m_connectionManager.Remove(connection)) {
            return false;
        }
        m_channelManager.ForgetUser(user);
        return true;
    });
}

std::uint16_t COrluneMCSDomain::DepartingUser(const std::shared_ptr<COrluneMCSConnection>& connection) {
    // At the top, a lower node's user id goes to the next node that joins,
    // and the top never makes a channel of that id: the user's seats must
    // go with its link. Read before the link closes, which clears it.
    if (!connection || !connection->m_bTopProvider) {
        return orlune::kMCSNoUserId;
    }
    return connection->m_nUserId;
}

bool COrluneMCSDomain::Disconnect(const orlune::_q_mcs_Connection& address,
                                  const std::shared_ptr<COrluneMessageBase>& message) {
    return ORLUNE_GUARDED(false, [&] { return m_connectionManager.Send(address, message); });
}

bool COrluneMCSDomain::IsOpen(const orlune::_q_mcs_Connection& address) {
    return ORLUNE_GUARDED(false, [&] { return m_connectionManager.IsOpen(address); });
}

bool COrluneMCSDomain::GetConnection(const orlune::_q_mcs_Connection& address,
                                     std::shared_ptr<COrluneMCSConnection>& connection) {
    return ORLUNE_GUARDED(false, [&] { return m_connectionManager.GetConnection(address, connection); });
}

bool COrluneMCSDomain::GetIPAddress(const orlune::_q_mcs_Connection& address, std::uint32_t& ipAddress) {
    return ORLUNE_GUARDED(false, [&] { return m_connectionManager.GetIPAddress(address, false, ipAddress); });
}

std::size_t COrluneMCSDomain::CountConnectionsFrom(std::uint32_t ipAddress, std::int64_t exceptNode) const {
    return m_connectionManager.CountFrom(ipAddress, exceptNode);
}

bool COrluneMCSDomain::DoUserIdRequest(std::int64_t nodeId) {
    return ORLUNE_GUARDED(false, [&] {
        auto request = orlune::mcs::MakeMessage<COrluneMessageUserIdRequest>(
            orlune::eUserIdRequest, "COrluneMCSDomain::DoUserIdRequest", "UserIdRequest");
        if (!request) {
            return false;
        }
        request->m_domain = m_nDomainId;
        request->m_requestingNode = nodeId;
        // A lower node registered its one link under its own node id.
        return m_connectionManager.Send(orlune::MCSNodeAddress(nodeId), request);
    });
}

bool COrluneMCSDomain::DoListNodes(std::int64_t nodeId) {
    return ORLUNE_GUARDED(false, [&] {
        auto list = orlune::mcs::MakeMessage<COrluneMessageListNodes>(orlune::eListNodes,
                                                                      "COrluneMCSDomain::DoListNodes", "ListNodes");
        if (!list) {
            return false;
        }
        list->m_domain = m_nDomainId;
        list->m_vecIds.push_back(static_cast<std::uint64_t>(nodeId));
        return m_connectionManager.Send(orlune::MCSNodeAddress(nodeId), list);
    });
}

bool COrluneMCSDomain::DoDeleteListUsers(std::uint16_t userId, std::int64_t nodeId) {
    return ORLUNE_GUARDED(false, [&] {
        auto list = orlune::mcs::MakeMessage<COrluneMessageDeleteListUsers>(
            orlune::eDeleteListUsers, "COrluneMCSDomain::DoDeleteListUsers", "DeleteListUsers");
        if (!list) {
            return false;
        }
        list->m_domain = m_nDomainId;
        list->AddUserInfo(userId, nodeId);
        return m_connectionManager.Send(orlune::MCSNodeAddress(nodeId), list);
    });
}

bool COrluneMCSDomain::DoChannelJoinRequest(const std::shared_ptr<COrluneMCSConnection>& connection,
                                            std::uint16_t channelId) {
    return ORLUNE_GUARDED(false, [&] {
        if (!connection) {
            orlune::LogError("COrluneMCSDomain::DoChannelJoinRequest - null connection.");
            return false;
        }
        auto request = orlune::mcs::MakeMessage<COrluneMessageChannelJoinRequest>(
            orlune::eChannelJoinRequest, "COrluneMCSDomain::DoChannelJoinRequest", "ChannelJoinRequest");
        if (!request) {
            return false;
        }
        request->m_nDomain = m_nDomainId;
        request->m_nNodeId = connection->m_nNodeId;
        request->m_nUserId = connection->m_nUserId;
        request->m_nChannelId = channelId;
        return connection->Send(request);
    });
}

bool COrluneMCSDomain::OnUserIdRequest(const std::shared_ptr<COrluneMCSConnection>& connection,
                                       const std::shared_ptr<COrluneMessageBase>& message,
                                       std::shared_ptr<COrluneMessageBase>& /*indication*/) {
    static constexpr const char* kOperation = "COrluneMCSDomain::OnUserIdRequest";
    return ORLUNE_GUARDED(false, [&] {
        const auto request = orlune::mcs::TakeMessage<COrluneMessageUserIdRequest>(connection, message, kOperation);
        if (!request) {
            return false;
        }
        // Asking for another node's id would tell a student that node's
        // user id and let it act as that user.
        const std::int64_t nodeId = connection->m_nNodeId;
        if (!orlune::mcs::NamesOwnNode(kOperation, nodeId, request->m_requestingNode)) {
            return false;
        }
        auto response = orlune::mcs::MakeMessage<COrluneMessageUserIdResponse>(orlune::eUserIdResponse, kOperation,
                                                                               "UserIdResponse");
        if (!response) {
            return false;
        }
        std::uint16_t userId = 0;
        if (!m_connectionManager.GetUserId(nodeId, userId) || userId == 0) {
            ORLUNE_LOG_LIMITED(orlune::eError, std::string(kOperation) + " - cannot retrieve user id.");
            return false;
        }
        response->m_userId = userId;
        response->m_requestingNode = request->m_requestingNode;
        response->m_domain = request->m_domain;
        response->m_userHandle = request->m_userHandle;
        return connection->Send(response);
    });
}

bool COrluneMCSDomain::OnUserIdResponse(const std::shared_ptr<COrluneMCSConnection>& connection,
                                        const std::shared_ptr<COrluneMessageBase>& message,
                                        std::shared_ptr<COrluneMessageBase>& indication) {
    return ORLUNE_GUARDED(false, [&] {
        const auto response = orlune::mcs::TakeMessage<COrluneMessageUserIdResponse>(
            connection, message, "COrluneMCSDomain::OnUserIdResponse");
        if (!response) {
            return false;
        }
        connection->m_nUserId = response->m_userId;
        indication = message;
        // The node joins its own user-id channel at once; the owner hears of
        // the id only when that join went out.
        return DoChannelJoinRequest(connection, response->m_userId);
    });
}

bool COrluneMCSDomain::OnListNodes(const std::shared_ptr<COrluneMCSConnection>& connection,
                                   const std::shared_ptr<COrluneMessageBase>& message,
                                   std::shared_ptr<COrluneMessageBase>& /*indication*/) {
    return ORLUNE_GUARDED(false, [&] {
        // The list itself is of no use to the top: it knows the node by its link.
        return orlune::mcs::TakeMessage<COrluneMessageListNodes>(connection, message,
                                                                 "COrluneMCSDomain::OnListNodes") != nullptr;
    });
}

bool COrluneMCSDomain::OnDeleteListUsers(const std::shared_ptr<COrluneMCSConnection>& connection,
                                         const std::shared_ptr<COrluneMessageBase>& message,
                                         std::shared_ptr<COrluneMessageBase>& indication) {
    static constexpr const char* kOperation = "COrluneMCSDomain::OnDeleteListUsers";
    return ORLUNE_GUARDED(false, [&] {
        const auto list = orlune::mcs::TakeMessage<COrluneMessageDeleteListUsers>(connection, message, kOperation);
        if (!list) {
            return false;
        }
        std::uint16_t userId = 0;
        std::int64_t nodeId = 0;
        if (list->GetCount() != 1 || !list->GetUserInfo(0, userId, nodeId)) {
            ORLUNE_LOG_LIMITED(orlune::eError, std::string(kOperation) + " - can handle only one userId .");
            return false;
        }
        // The owner stops the named user's engines: a node may only take
        // itself out.
        if (!orlune::mcs::NamesOwnIds(kOperation, connection->m_nNodeId, connection->m_nUserId, nodeId, userId)) {
            return false;
        }
        auto event = std::dynamic_pointer_cast<COrluneEventStudentLeave>(
            COrluneMessageFactory::CreateMessage(orlune::eEventStudentLeave));
        if (!event) {
            orlune::LogError(std::string(kOperation) + " - can't create StudentLeave event.");
            return false;
        }
        event->m_domain = list->m_domain;
        event->m_userId = userId;
        event->m_nodeId = nodeId;
        indication = event;
        return true;
    });
}

bool COrluneMCSDomain::OnDomainDisconnect(const std::shared_ptr<COrluneMCSConnection>& connection,
                                          const std::shared_ptr<COrluneMessageBase>& message,
                                          std::shared_ptr<COrluneMessageBase>& indication) {
    static constexpr const char* kOperation = "COrluneMCSDomain::OnDomainDisconnect";
    return ORLUNE_GUARDED(false, [&] {
        const auto disconnect =
            orlune::mcs::TakeMessage<COrluneMessageDomainDisconnect>(connection, message, kOperation);
        if (!disconnect) {
            return false;
        }
        if (!connection->m_bTopProvider) {
            // The lower node answers with its own disconnect and closes once
            // that is written; its owner decides.
            indication = message;
            return true;
        }
        // Only the link the disconnect came on is closed, never one that it
        // names.
        const std::int64_t nodeId = connection->m_nNodeId;
        if (!orlune::mcs::NamesOwnNode(kOperation, nodeId, disconnect->m_nCallingNode)) {
            return false;
        }
        const std::uint16_t user = DepartingUser(connection);
        const bool closed = m_connectionManager.Close(orlune::MCSNodeAddress(nodeId));
        if (closed) {
            m_channelManager.ForgetUser(user);
        }
        indication = message;
        return closed;
    });
}
