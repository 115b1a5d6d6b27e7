#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "OrluneMCSChannelManager.h"
#include "OrluneMCSConnectionManager.h"
#include "OrluneMCSTypes.h"
#include "OrluneMessageType.h"

class COrluneMCSConnection;
class COrluneMemoryBuffer;
class COrluneMessageBase;
class COrluneMessageChannelSend;

// One MCS domain: its links (by the node id of the lower node behind each)
// and its channels. The provider hands every received domain message of a
// link to the handler of its type and calls the builders to send.
//
// Handler convention: (link the message arrived on, the message, out
// indication) -> bool. A handler converts the message to its class ("null
// message." and false when it cannot), and the provider raises the
// indication only when the handler returned true and set it. A handler
// refuses, with a WARNING, a message that its link's side does not take
// (orlune::CheckMCSMessageRole); at the top provider it also refuses a
// message that names other node or user ids than those of its link.
//
// The domain has no lock: each manager guards itself, and every operation
// is one manager call or one message built and sent. Nothing here is sent
// while a lock is held, so a socket may report a write inline.
class COrluneMCSDomain {
public:
    // The m_nResult of a ChannelJoinResponse that refuses the join.
    static constexpr std::int32_t kJoinRefused = 1;

    using Handler = bool (COrluneMCSDomain::*)(const std::shared_ptr<COrluneMCSConnection>&,
                                               const std::shared_ptr<COrluneMessageBase>&,
                                               std::shared_ptr<COrluneMessageBase>&);

    explicit COrluneMCSDomain(std::uint32_t domainId);
    ~COrluneMCSDomain();

    COrluneMCSDomain(const COrluneMCSDomain&) = delete;
    COrluneMCSDomain& operator=(const COrluneMCSDomain&) = delete;

    std::uint32_t GetDomainId() const { return m_nDomainId; }

    // --- Users and nodes ---

    // A new user-id channel; its id is the user id (the first is 1001).
    bool CreateUserId(std::uint16_t& userId);
    // Registers a link that belongs to no domain yet under the node id of the
    // lower node behind it. Refused, leaving every link as it was, for node
    // id 0 (such a link could never be addressed by node) and for a link that
    // is registered already.
    bool CreateConnection(std::int64_t nodeId, const std::shared_ptr<COrluneMCSConnection>& connection,
                          bool topProvider);
    bool CloseConnection(std::int64_t nodeId);
    // Closes and forgets this very link when the domain holds it.
    bool RemoveConnection(const std::shared_ptr<COrluneMCSConnection>& connection);
    // Sends the message on the addressed link; closes nothing.
    bool Disconnect(const orlune::_q_mcs_Connection& address, const std::shared_ptr<COrluneMessageBase>& message);
    bool IsOpen(const orlune::_q_mcs_Connection& address);
    // The addressed link; out is written only when found.
    bool GetConnection(const orlune::_q_mcs_Connection& address, std::shared_ptr<COrluneMCSConnection>& connection);
    // The local end's IPv4 address of the addressed link, network order.
    bool GetIPAddress(const orlune::_q_mcs_Connection& address, std::uint32_t& ipAddress);
    // How many open links have a peer at ipAddress (network order), the link
    // of exceptNode left out.
    std::size_t CountConnectionsFrom(std::uint32_t ipAddress, std::int64_t exceptNode) const;

    bool DoUserIdRequest(std::int64_t nodeId);
    bool DoListNodes(std::int64_t nodeId);
    bool DoDeleteListUsers(std::uint16_t userId, std::int64_t nodeId);
    bool DoChannelJoinRequest(const std::shared_ptr<COrluneMCSConnection>& connection, std::uint16_t channelId);

    bool OnUserIdRequest(const std::shared_ptr<COrluneMCSConnection>& connection,
                         const std::shared_ptr<COrluneMessageBase>& message,
                         std::shared_ptr<COrluneMessageBase>& indication);
    bool OnUserIdResponse(const std::shared_ptr<COrluneMCSConnection>& connection,
                          const std::shared_ptr<COrluneMessageBase>& message,
                          std::shared_ptr<COrluneMessageBase>& indication);
    bool OnListNodes(const std::shared_ptr<COrluneMCSConnection>& connection,
                     const std::shared_ptr<COrluneMessageBase>& message,
                     std::shared_ptr<COrluneMessageBase>& indication);
    bool OnDeleteListUsers(const std::shared_ptr<COrluneMCSConnection>& connection,
                           const std::shared_ptr<COrluneMessageBase>& message,
                           std::shared_ptr<COrluneMessageBase>& indication);
    bool OnDomainDisconnect(const std::shared_ptr<COrluneMCSConnection>& connection,
                            const std::shared_ptr<COrluneMessageBase>& message,
                            std::shared_ptr<COrluneMessageBase>& indication);

    // --- Channels and data ---

    bool CreatePrivateChannel(std::uint16_t& channelId, std::uint16_t ownerId);
    bool CreateStaticChannel(std::uint16_t& channelId);
    bool CreateAssignedChannel(std::uint16_t& channelId);
    bool RemoveChannel(std::uint16_t channelId);
    bool LeaveChannel(std::uint16_t channelId);

    // One ChannelSend carrying a copy of data to the one link the target
    // addresses; the channel id only labels the data for the receiver.
    bool SendDataRequest(const orlune::_q_mcs_Connection& target, std::int64_t sendingNode, std::uint16_t senderId,
                         std::uint16_t channelId, const COrluneMemoryBuffer& data);
    // The same ChannelSend to the link of every target: built and framed
    // once, the one frame is queued on every link. True when every link
    // took it.
    bool SendDataRequest(const std::vector<orlune::_q_mcs_Connection>& targets, std::int64_t sendingNode,
                         std::uint16_t senderId, std::uint16_t channelId, const COrluneMemoryBuffer& data);
    // A private channel with the lowest free id from 0x8000.
    bool DoChannelConvene(std::uint16_t ownerId, std::uint16_t& channelId);
    bool DoChannelDisband(std::uint16_t channelId);
    // One ChannelAdmit (ChannelExpel) to every link of the domain. The
    // channel table first records (forgets) that the users may join the
    // private channel; who joined stays admitted until the disband.
    bool DoAdmitUsers(std::uint16_t ownerId, std::uint16_t channelId, const std::vector<std::uint16_t>& userIds);
    bool DoExpelUsers(std::uint16_t ownerId, std::uint16_t channelId, const std::vector<std::uint16_t>& userIds);
    static bool IsPresent(std::uint16_t userId, const std::vector<std::uint16_t>& userIds);

    // At the top. A link's user joins its own user-id channel, a static
    // channel, or a private channel whose admission was announced to it;
    // any other join is answered with kJoinRefused (WARNING).
    bool OnChannelJoinRequest(const std::shared_ptr<COrluneMCSConnection>& connection,
                              const std::shared_ptr<COrluneMessageBase>& message,
                              std::shared_ptr<COrluneMessageBase>& indication);
    bool OnChannelJoinResponse(const std::shared_ptr<COrluneMCSConnection>& connection,
                               const std::shared_ptr<COrluneMessageBase>& message,
                               std::shared_ptr<COrluneMessageBase>& indication);
    // Accepted data becomes an EventMCSSendData indication carrying the
    // message rebuilt from the payload; data that is not accepted or does not
    // rebuild is dropped silently (true, no indication).
    bool OnChannelSend(const std::shared_ptr<COrluneMCSConnection>& connection,
                       const std::shared_ptr<COrluneMessageBase>& message,
                       std::shared_ptr<COrluneMessageBase>& indication);
    bool OnChannelAdmit(const std::shared_ptr<COrluneMCSConnection>& connection,
                        const std::shared_ptr<COrluneMessageBase>& message,
                        std::shared_ptr<COrluneMessageBase>& indication);
    bool OnChannelExpel(const std::shared_ptr<COrluneMCSConnection>& connection,
                        const std::shared_ptr<COrluneMessageBase>& message,
                        std::shared_ptr<COrluneMessageBase>& indication);
    bool OnDataContainer(const std::shared_ptr<COrluneMCSConnection>& connection,
                         const std::shared_ptr<COrluneMessageBase>& message,
                         std::shared_ptr<COrluneMessageBase>& indication);
    bool OnEventGlobal(const std::shared_ptr<COrluneMCSConnection>& connection,
                       const std::shared_ptr<COrluneMessageBase>& message,
                       std::shared_ptr<COrluneMessageBase>& indication);

private:
    // The user of a lower node's link at the top, whose seats go with the
    // link; no user id elsewhere.
    static std::uint16_t DepartingUser(const std::shared_ptr<COrluneMCSConnection>& connection);
    // The ChannelSend carrying a copy of data; empty (logged) on failure.
    std::shared_ptr<COrluneMessageChannelSend> MakeChannelSend(std::int64_t sendingNode, std::uint16_t senderId,
                                                               std::uint16_t channelId,
                                                               const COrluneMemoryBuffer& data);
    // At the top: records the join of the link's user when it may join the
    // channel: its own user-id channel, a static channel, or a private
    // channel whose admission was announced to it.
    bool JoinChannel(std::int64_t nodeId, std::uint16_t userId, std::uint16_t channelId);
    // ChannelAdmit or ChannelExpel, one object sent on a snapshot of every
    // link outside the connection manager's lock.
    bool SendChannelUsers(orlune::MessageType type, std::uint16_t ownerId, std::uint16_t channelId,
                          const std::vector<std::uint16_t>& userIds, const char* operation, const char* failure);

    const std::uint32_t m_nDomainId;
    COrluneMCSConnectionManager m_connectionManager;
    COrluneMCSChannelManager m_channelManager;
};
