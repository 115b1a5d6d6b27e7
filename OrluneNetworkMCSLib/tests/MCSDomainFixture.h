#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneMCSConnection.h"
#include "OrluneMCSDomain.h"
#include "OrluneMessageBase.h"
#include "OrluneMessageChannelJoinRequest.h"
#include "OrluneMessageChannelSend.h"
#include "OrluneMessageFactory.h"
#include "OrluneTestFrames.h"
#include "OrluneTestMCSEvents.h"
#include "OrluneTestRecordingSocket.h"

namespace orlune::test {

constexpr std::uint32_t kDomainId = 0x5250454D;
constexpr std::uint16_t kNoUser = 0xFFFF;
constexpr std::uint16_t kTopUser = 1001;
constexpr std::int64_t kTopNode = 0x0000000100000001LL;

using MessagePtr = std::shared_ptr<COrluneMessageBase>;

template <class T>
std::shared_ptr<T> As(const MessagePtr& message) {
    return std::dynamic_pointer_cast<T>(message);
}

// The message as the receiving link hands it over: saved to bytes and
// rebuilt by the factory.
inline MessagePtr OverTheWire(const COrluneMessageBase& message) {
    const std::vector<std::uint8_t> frame = FrameOf(message);
    return COrluneMessageFactory::CreateMessage(frame, static_cast<std::uint32_t>(frame.size()));
}

// A received ChannelSend whose payload is these bytes.
inline MessagePtr EnvelopeOf(std::int64_t sendingNode, std::uint16_t senderId, std::uint16_t channelId,
                             const std::vector<std::uint8_t>& payload) {
    COrluneMessageChannelSend send;
    send.m_nSendingNode = sendingNode;
    send.m_nDomain = kDomainId;
    send.m_nSenderId = senderId;
    send.m_nChannelId = channelId;
    send.m_nSegmentation = 0xC0;
    send.m_Data.WriteBytes(payload.data(), static_cast<std::uint32_t>(payload.size()));
    return OverTheWire(send);
}

// A received ChannelSend whose payload is `inner`, saved whole.
inline MessagePtr Envelope(std::int64_t sendingNode, std::uint16_t senderId, std::uint16_t channelId,
                           const COrluneMessageBase& inner) {
    return EnvelopeOf(sendingNode, senderId, channelId, FrameOf(inner));
}

// The frame a peer would have to make for a local event, which has no wire
// form of its own: a sound header of that type and a few body bytes.
inline std::vector<std::uint8_t> LocalEventFrame(std::uint16_t type) {
    return RawFrame(COrluneMessageBase::GetSignature(), 15, type, 0, 4);
}

// A received ChannelJoinRequest from the node for the user and channel.
inline MessagePtr JoinRequest(std::int64_t node, std::uint16_t user, std::uint16_t channel) {
    COrluneMessageChannelJoinRequest join;
    join.m_nDomain = kDomainId;
    join.m_nNodeId = node;
    join.m_nUserId = user;
    join.m_nChannelId = channel;
    return OverTheWire(join);
}

// A link on a recording socket; what it was asked to send is read back as
// messages.
struct TestLink {
    std::shared_ptr<COrluneMCSConnection> m_spLink;
    std::shared_ptr<COrluneTestRecordingSocket> m_spSocket;

    std::vector<MessagePtr> Sent() const {
        std::vector<MessagePtr> messages;
        for (const auto& frame : m_spSocket->SentFrames()) {
            messages.push_back(COrluneMessageFactory::CreateMessage(frame, static_cast<std::uint32_t>(frame.size())));
        }
        return messages;
    }

    // The only message sent so far, as a T; empty when there is not exactly
    // one or it is of another class.
    template <class T>
    std::shared_ptr<T> SentOnly() const {
        const auto messages = Sent();
        return messages.size() == 1 ? As<T>(messages.front()) : nullptr;
    }
};

class MCSDomainTest : public ::testing::Test {
protected:
    // The peer of the link of node n answers 10.0.0.n, its own end 10.0.1.n
    // (network byte order).
    static std::uint32_t PeerIp(std::int64_t node) {
        return 0x0000000A | (static_cast<std::uint32_t>(node & 0xFF) << 24);
    }
    static std::uint32_t LocalIp(std::int64_t node) { return PeerIp(node) | 0x00010000; }

    TestLink MakeLink(bool topProvider, std::int64_t node) {
        auto socket = std::make_shared<COrluneTestRecordingSocket>(PeerIp(node), LocalIp(node));
        auto link = std::make_shared<COrluneMCSConnection>(m_spEvents, socket, topProvider);
        socket->AdviseListener(link);
        return {link, socket};
    }

    // A student's link at the top, registered under its node id (user ids
    // from 1002 in the order of registration).
    TestLink Student(std::int64_t node) {
        TestLink link = MakeLink(true, node);
        link.m_spLink->m_nDomainId = kDomainId;
        EXPECT_TRUE(m_domain.CreateConnection(node, link.m_spLink, true));
        return link;
    }

    // A student that has also joined its own user-id channel (its socket
    // then holds the join response).
    TestLink JoinedStudent(std::int64_t node) {
        TestLink link = Student(node);
        COrluneMessageChannelJoinRequest join;
        join.m_nDomain = kDomainId;
        join.m_nNodeId = node;
        join.m_nUserId = link.m_spLink->m_nUserId;
        join.m_nChannelId = link.m_spLink->m_nUserId;
        MessagePtr indication;
        EXPECT_TRUE(Handle(&COrluneMCSDomain::OnChannelJoinRequest, link, OverTheWire(join), indication));
        EXPECT_EQ(link.m_spLink->m_nChannelId, link.m_spLink->m_nUserId);
        return link;
    }

    // A lower node's link to the top, registered under the node's own id.
    TestLink Lower(std::int64_t node, std::uint16_t userId = 0) {
        TestLink link = MakeLink(false, node);
        link.m_spLink->m_nDomainId = kDomainId;
        EXPECT_TRUE(m_domain.CreateConnection(node, link.m_spLink, false));
        link.m_spLink->m_nUserId = userId;
        return link;
    }

    bool Handle(COrluneMCSDomain::Handler handler, const TestLink& link, const MessagePtr& message,
                MessagePtr& indication) {
        indication.reset();
        return (m_domain.*handler)(link.m_spLink, message, indication);
    }

    std::shared_ptr<COrluneTestMCSEvents> m_spEvents = std::make_shared<COrluneTestMCSEvents>();
    COrluneMCSDomain m_domain{kDomainId};
};

}  // namespace orlune::test
