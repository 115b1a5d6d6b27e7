#pragma once

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "MCSDomainFixture.h"
#include "OrluneMCSNodeController.h"
#include "OrluneMessageDomainConnectRequest.h"
#include "OrluneTestIndicationSink.h"

namespace orlune::test {

// The node controller with the unassigned list open to tests.
class COrluneTestNodeController : public COrluneMCSNodeController {
public:
    using COrluneMCSNodeController::COrluneMCSNodeController;
    using COrluneMCSProvider::GetNotAssignedCount;
    using COrluneMCSProvider::IsNotAssignedConnection;
};

constexpr std::int64_t kLowerNode = 0x0000004200000007LL;

inline MessagePtr DomainConnectRequest(std::int64_t node, std::uint32_t domain = kDomainId) {
    COrluneMessageDomainConnectRequest request;
    request.m_calling_node = node;
    request.m_calling_domain = domain;
    request.m_called_domain = domain;
    request.m_up_connection = 1;
    request.m_segmentation = 0xC0;
    return OverTheWire(request);
}

// Providers on links with recording sockets: nothing listens and nothing
// travels; what a link was asked to send is read back from its socket.
class MCSProviderTest : public ::testing::Test {
protected:
    // A top provider (not listening) with the domain and its own user 1001,
    // or a lower node with the domain.
    std::shared_ptr<COrluneTestNodeController> MakeController(
        bool top, const COrluneMCSNodeController::Limits& limits = COrluneMCSNodeController::Limits()) {
        auto controller = std::make_shared<COrluneTestNodeController>(m_spSink, top, limits);
        controller->m_nNodeId = top ? kTopNode : kLowerNode;
        EXPECT_TRUE(controller->CreateDomain(kDomainId));
        if (top) {
            std::uint16_t user = 0;
            EXPECT_TRUE(controller->AttachUser(kDomainId, user));
            EXPECT_EQ(user, kTopUser);
        }
        return controller;
    }

    // A link the provider made for a socket, still in no domain. The peer
    // of node n answers 10.0.0.n.
    static TestLink NewLink(COrluneTestNodeController& controller, std::int64_t node) {
        const auto peer = static_cast<std::uint32_t>(0x0000000A | ((node & 0xFF) << 24));
        auto socket = std::make_shared<COrluneTestRecordingSocket>(peer, peer | 0x00010000);
        std::shared_ptr<COrluneMCSConnection> link;
        EXPECT_TRUE(controller.CreateNotAssignedConnection(socket, link));
        return {link, socket};
    }

    // A student's link at the top after its domain-connect request; its
    // socket holds the response.
    static TestLink JoinTop(COrluneTestNodeController& top, std::int64_t node) {
        TestLink link = NewLink(top, node);
        top.OnReceivedEvent(link.m_spLink, DomainConnectRequest(node));
        EXPECT_EQ(link.m_spLink->m_nNodeId, node);
        return link;
    }

    // A lower node's link to the top once connected; its socket holds the
    // request.
    static TestLink JoinLower(COrluneTestNodeController& lower) {
        TestLink link = NewLink(lower, 1);
        link.m_spLink->m_nDomainId = kDomainId;
        lower.OnConnectedEvent(link.m_spLink);
        return link;
    }

    std::shared_ptr<COrluneTestIndicationSink> m_spSink = std::make_shared<COrluneTestIndicationSink>();
};

}  // namespace orlune::test
