// The channels-and-data half of the domain: convene, admit, join, expel,
// disband, and channel data out and in.

#include "OrluneMCSDomain.h"

#include <algorithm>
#include <list>
#include <string>

#include "OrluneEventGlobal.h"
#include "OrluneEventMCSSendData.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMCSConnection.h"
#include "OrluneMCSDomainChecks.h"
#include "OrluneMCSUtils.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneMessageChannelAdmit.h"
#include "OrluneMessageChannelExpel.h"
#include "OrluneMessageChannelJoinRequest.h"
#include "OrluneMessageChannelJoinResponse.h"
#include "OrluneMessageChannelSend.h"
#include "OrluneMessageDataContainer.h"
#include "OrlunePacketParser.h"

// The channel manager catches everything itself, so these only forward.
bool COrluneMCSDomain::CreatePrivateChannel(std::uint16_t& channelId, std::uint16_t ownerId) {
    return m_channelManager.CreatePrivateChannel(channelId, ownerId);
}

bool COrluneMCSDomain::CreateStaticChannel(std::uint16_t& channelId) {
    return m_channelManager.CreateStaticChannel(channelId);
}

bool COrluneMCSDomain::CreateAssignedChannel(std::uint16_t& channelId) {
    return m_channelManager.CreateAssignedChannel(channelId);
}

bool COrluneMCSDomain::RemoveChannel(std::uint16_t channelId) {
    return m_channelManager.RemoveChannel(channelId);
}

bool COrluneMCSDomain::LeaveChannel(std::uint16_t channelId) {
    return m_channelManager.RemoveChannel(channelId);
}

std::shared_ptr<COrluneMessageChannelSend> COrluneMCSDomain::MakeChannelSend(std::int64_t sendingNode,
                                                                             std::uint16_t senderId,
                                                                             std::uint16_t channelId,
                                                                             const COrluneMemoryBuffer& data) {
    static constexpr const char* kOperation = "COrluneMCSDomain::SendDataRequest";
    auto send = orlune::mcs::MakeMessage<COrluneMessageChannelSend>(orlune::eChannelSend, kOperation, "ChannelSend");
    if (!send) {
        return nullptr;
    }
    send->m_nSendingNode = sendingNode;
    send->m_nDomain = m_nDomainId;
    send->m_nSenderId = senderId;
    send->m_nChannelId = channelId;
    send->m_nPriority = 0;
    send->m_nSegmentation = orlune::kMCSWholeMessage;
    // A copy that fails must not go out as an empty ChannelSend that the
    // caller takes for delivered data.
    if (data.GetLength() != 0 && !send->m_Data.WriteBytes(data.GetData(), data.GetLength())) {
        orlune::LogError(std::string(kOperation) + " - can't copy " + std::to_string(data.GetLength()) +
                         " bytes of data.");
        return nullptr;
    }
    return send;
}

bool COrluneMCSDomain::SendDataRequest(const orlune::_q_mcs_Connection& target, std::int64_t sendingNode,
                                       std::uint16_t senderId, std::uint16_t channelId,
                                       const COrluneMemoryBuffer& data) {
    return ORLUNE_GUARDED(false, [&] {
        const auto send = MakeChannelSend(sendingNode, senderId, channelId, data);
        return send && m_connectionManager.Send(target, send);
    });
}

bool COrluneMCSDomain::SendDataRequest(const std::vector<orlune::_q_mcs_Connection>& targets, std::int64_t sendingNode,
                                       std::uint16_t senderId, std::uint16_t channelId,
                                       const COrluneMemoryBuffer& data) {
    return ORLUNE_GUARDED(false, [&] {
        const auto send = MakeChannelSend(sendingNode, senderId, channelId, data);
        if (!send) {
            return false;
        }
        // Nothing in a ChannelSend depends on the link: one frame serves all.
        const auto frame = COrluneMCSUtils::MakeFrame(send);
        return frame && m_connectionManager.SendFrame(targets, frame);
    });
}

bool COrluneMCSDomain::DoChannelConvene(std::uint16_t ownerId, std::uint16_t& channelId) {
    return ORLUNE_GUARDED(false, [&] {
        if (CreatePrivateChannel(channelId, ownerId)) {
            return true;
        }
        orlune::LogError("COrluneMCSDomain::DoChannelConvene failed. Cannot create channel.");
        return false;
    });
}

bool COrluneMCSDomain::DoChannelDisband(std::uint16_t channelId) {
    return ORLUNE_GUARDED(false, [&] {
        if (m_channelManager.RemoveChannel(channelId)) {
            return true;
        }
        orlune::LogError("COrluneMCSDomain::DoChannelDisband failed. Cannot remove channel with id " +
                         std::to_string(channelId));
        return false;
    });
}

bool COrluneMCSDomain::DoAdmitUsers(std::uint16_t ownerId, std::uint16_t channelId,
                                    const std::vector<std::uint16_t>& userIds) {
    // Recorded before any link hears of it: a listed node joins at once.
    m_channelManager.AnnounceAdmission(channelId, ownerId, userIds);
    return SendChannelUsers(orlune::eChannelAdmit, ownerId, channelId, userIds, "COrluneMCSDomain::DoAdmitUsers",
                            "can't admit user ");
}

bool COrluneMCSDomain::DoExpelUsers(std::uint16_t ownerId, std::uint16_t channelId,
                                    const std::vector<std::uint16_t>& userIds) {
    // No join after this; data of users that joined is still taken until
    // the channel is disbanded.
    m_channelManager.WithdrawAdmission(channelId, userIds);
    return SendChannelUsers(orlune::eChannelExpel, ownerId, channelId, userIds, "COrluneMCSDomain::DoExpelUsers",
                            "can't expel user ");
}

bool COrluneMCSDomain::SendChannelUsers(orlune::MessageType type, std::uint16_t ownerId, std::uint16_t channelId,
                                        const std::vector<std::uint16_t>& userIds, const char* operation,
                                        const char* failure) {
    return ORLUNE_GUARDED(false, [&] {
        std::list<std::shared_ptr<COrluneMCSConnection>> connections;
        if (!m_connectionManager.GetAllConnections(connections)) {
            orlune::LogError(std::string(operation) + " failed to get connections");
            return false;
        }
        auto message = orlune::mcs::MakeMessage<COrluneChannelUsersMessage>(
            type, operation, type == orlune::eChannelAdmit ? "ChannelAdmit" : "ChannelExpel");
        if (!message) {
            return false;
        }
        message->m_Domain = m_nDomainId;
        message->m_owner_id = ownerId;
        message->m_Channel_id = channelId;
        message->m_reason = 0;
        message->m_vecUserIds = userIds;
        // Every link hears of it, listed or not; one object, never changed
        // once filled, serves all of them.
        for (const auto& connection : connections) {
            if (!connection->Send(message)) {
                ORLUNE_LOG_LIMITED(orlune::eWarning, std::string(operation) + " - " + failure +
                                                         std::to_string(connection->m_nUserId.load()));
            }
        }
        return true;
    });
}

bool COrluneMCSDomain::IsPresent(std::uint16_t userId, const std::vector<std::uint16_t>& userIds) {
    return std::find(userIds.begin(), userIds.end(), userId) != userIds.end();
}

bool COrluneMCSDomain::OnChannelJoinRequest(const std::shared_ptr<COrluneMCSConnection>& connection,
                                            const std::shared_ptr<COrluneMessageBase>& message,
                                            std::shared_ptr<COrluneMessageBase>& /*indication*/) {
    static constexpr const char* kOperation = "COrluneMCSDomain::OnChannelJoinRequest";
    return ORLUNE_GUARDED(false, [&] {
        const auto request =
            orlune::mcs::TakeMessage<COrluneMessageChannelJoinRequest>(connection, message, kOperation);
        if (!request) {
            return false;
        }
        // Only the link's own user may join, and the join is recorded for
        // the link's ids, whatever else the request names.
        const std::int64_t nodeId = connection->m_nNodeId;
        const std::uint16_t userId = connection->m_nUserId;
        if (!orlune::mcs::NamesOwnIds(kOperation, nodeId, userId, request->m_nNodeId, request->m_nUserId)) {
            return false;
        }
        const bool joined = JoinChannel(nodeId, userId, request->m_nChannelId);
        if (!joined) {
            ORLUNE_LOG_LIMITED(orlune::eWarning, std::string(kOperation) + " - user " + std::to_string(userId) +
                                                     " of node " + std::to_string(nodeId) + " may not join channel " +
                                                     std::to_string(request->m_nChannelId) + ", refused.");
        }
        auto response = orlune::mcs::MakeMessage<COrluneMessageChannelJoinResponse>(orlune::eChannelJoinResponse,
                                                                                    kOperation, "ChannelJoinResponse");
        if (!response) {
            return false;
        }
        response->m_nDomain = request->m_nDomain;
        response->m_nNodeId = request->m_nNodeId;
        response->m_nUserId = request->m_nUserId;
        response->m_nChannelId = request->m_nChannelId;
        response->m_nOwnerId = request->m_nOwnerId;
        response->m_nResult = joined ? 0 : kJoinRefused;
        return connection->Send(response);
    });
}

bool COrluneMCSDomain::JoinChannel(std::int64_t nodeId, std::uint16_t userId, std::uint16_t channelId) {
    if (COrluneMCSChannelManager::IsDynamicChannel(channelId)) {
        return m_channelManager.JoinAnnounced(channelId, userId);
    }
    const bool ownChannel = channelId == userId && COrluneMCSChannelManager::IsUserIdChannel(channelId);
    if (!ownChannel && !COrluneMCSChannelManager::IsStaticChannel(channelId)) {
        return false;
    }
    // The link's channel from now on; its data is taken on it.
    m_connectionManager.SetChannelId(nodeId, channelId);
    return true;
}

bool COrluneMCSDomain::OnChannelJoinResponse(const std::shared_ptr<COrluneMCSConnection>& connection,
                                             const std::shared_ptr<COrluneMessageBase>& message,
                                             std::shared_ptr<COrluneMessageBase>& indication) {
    return ORLUNE_GUARDED(false, [&] {
        const auto response = orlune::mcs::TakeMessage<COrluneMessageChannelJoinResponse>(
            connection, message, "COrluneMCSDomain::OnChannelJoinResponse");
        if (!response) {
            return false;
        }
        // The first join is the node's own user-id channel; it stays the
        // link's channel whatever private channels follow.
        std::uint16_t unjoined = 0;
        connection->m_nChannelId.compare_exchange_strong(unjoined, response->m_nChannelId);
        indication = message;
        return true;
    });
}

bool COrluneMCSDomain::OnChannelSend(const std::shared_ptr<COrluneMCSConnection>& connection,
                                     const std::shared_ptr<COrluneMessageBase>& message,
                                     std::shared_ptr<COrluneMessageBase>& indication) {
    static constexpr const char* kOperation = "COrluneMCSDomain::OnChannelSend";
    return ORLUNE_GUARDED(false, [&] {
        const auto send = orlune::mcs::TakeMessage<COrluneMessageChannelSend>(connection, message, kOperation);
        if (!send) {
            return false;
        }
        const std::uint16_t linkChannel = connection->m_nChannelId;
        if (linkChannel == 0) {
            return true;
        }
        const std::int64_t linkNode = connection->m_nNodeId;
        const std::uint16_t linkUser = connection->m_nUserId;
        // The owner and the rebuilt message take the sender from these
        // fields, so at the top they must be the link's own.
        if (connection->m_bTopProvider &&
            !orlune::mcs::NamesOwnIds(kOperation, linkNode, linkUser, send->m_nSendingNode, send->m_nSenderId)) {
            return false;
        }
        const bool onOwnChannel =
            send->m_nChannelId == linkChannel && COrluneMCSChannelManager::IsUserIdChannel(linkChannel);
        if (!onOwnChannel && !m_channelManager.IsUserAdmitted(send->m_nChannelId, linkUser)) {
            return true;
        }
        const orlune::MessageType inner =
            COrluneMCSUtils::PeekMessageType(send->m_Data.GetData(), send->m_Data.GetLength());
        if (orlune::IsLocalEventType(inner)) {
            ORLUNE_LOG_LIMITED(orlune::eWarning, std::string(kOperation) + " - local event type " +
                                                     std::to_string(static_cast<std::uint32_t>(inner)) +
                                                     " in channel data from node " + std::to_string(linkNode) +
                                                     " user " + std::to_string(linkUser) + ", dropped.");
            return false;
        }
        std::shared_ptr<COrluneMessageBase> data;
        if (!COrlunePacketParser::ParsePacket(data, connection->GetIPAddress(true), message)) {
            return true;
        }
        auto event = std::dynamic_pointer_cast<COrluneEventMCSSendData>(
            COrluneMessageFactory::CreateMessage(orlune::eEventMCSSendData));
        if (!event) {
            orlune::LogError(std::string(kOperation) + " - can't create event.");
            return false;
        }
        // Equal at the top after the check above; a lower node cannot tell
        // the top's ids from its link and takes them as received.
        event->m_nSendingNode = connection->m_bTopProvider ? linkNode : send->m_nSendingNode;
        event->m_nDomain = send->m_nDomain;
        event->m_nSenderId = connection->m_bTopProvider ? linkUser : send->m_nSenderId;
        event->m_nChannelId = send->m_nChannelId;
        event->m_nPriority = send->m_nPriority;
        event->m_nSegmentation = send->m_nSegmentation;
        event->SetDataMessage(data);
        indication = event;
        return true;
    });
}

bool COrluneMCSDomain::OnChannelAdmit(const std::shared_ptr<COrluneMCSConnection>& connection,
                                      const std::shared_ptr<COrluneMessageBase>& message,
                                      std::shared_ptr<COrluneMessageBase>& indication) {
    return ORLUNE_GUARDED(false, [&] {
        const auto admit = orlune::mcs::TakeMessage<COrluneMessageChannelAdmit>(connection, message,
                                                                                "COrluneMCSDomain::OnChannelAdmit");
        if (!admit) {
            return false;
        }
        const std::vector<std::uint16_t> userIds = admit->m_vecUserIds;
        if (!userIds.empty()) {
            // Every listed user is recorded, other nodes' too, so that the
            // channel's data can be told apart later.
            m_channelManager.ChannelAdmit(admit->m_Channel_id, admit->m_owner_id, userIds);
        }
        indication = message;
        if (IsPresent(connection->m_nUserId, userIds)) {
            return DoChannelJoinRequest(connection, admit->m_Channel_id);
        }
        return true;
    });
}

bool COrluneMCSDomain::OnChannelExpel(const std::shared_ptr<COrluneMCSConnection>& connection,
                                      const std::shared_ptr<COrluneMessageBase>& message,
                                      std::shared_ptr<COrluneMessageBase>& /*indication*/) {
    return ORLUNE_GUARDED(false, [&] {
        const auto expel = orlune::mcs::TakeMessage<COrluneMessageChannelExpel>(connection, message,
                                                                                "COrluneMCSDomain::OnChannelExpel");
        if (!expel) {
            return false;
        }
        const std::vector<std::uint16_t> userIds = expel->m_vecUserIds;
        if (userIds.empty()) {
            return true;
        }
        return m_channelManager.ChannelExpel(expel->m_Channel_id, userIds);
    });
}

bool COrluneMCSDomain::OnDataContainer(const std::shared_ptr<COrluneMCSConnection>& connection,
                                       const std::shared_ptr<COrluneMessageBase>& message,
                                       std::shared_ptr<COrluneMessageBase>& indication) {
    return ORLUNE_GUARDED(false, [&] {
        return orlune::mcs::PassOn<COrluneMessageDataContainer>(connection, message, indication,
                                                                "COrluneMCSDomain::OnDataContainer");
    });
}

bool COrluneMCSDomain::OnEventGlobal(const std::shared_ptr<COrluneMCSConnection>& connection,
                                     const std::shared_ptr<COrluneMessageBase>& message,
                                     std::shared_ptr<COrluneMessageBase>& indication) {
    return ORLUNE_GUARDED(false, [&] {
        return orlune::mcs::PassOn<COrluneEventGlobal>(connection, message, indication,
                                                       "COrluneMCSDomain::OnEventGlobal");
    });
}
