// A top provider and lower nodes on loopback with the real TCP sockets: a
// whole classroom connection from joining to leaving and dismissal, and
// peers that never join.

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "MCSProviderFixture.h"
#include "OrluneEventGlobal.h"
#include "OrluneEventMCSSendData.h"
#include "OrluneEventNetworkError.h"
#include "OrluneEventStudentLeave.h"
#include "OrluneLogCapture.h"
#include "OrluneMessageChannelAdmit.h"
#include "OrluneMessageChannelExpel.h"
#include "OrluneMessageChannelJoinRequest.h"
#include "OrluneMessageChannelSend.h"
#include "OrluneMessageChannelJoinResponse.h"
#include "OrluneMessageCommandConfirm.h"
#include "OrluneMessageControl.h"
#include "OrluneMessageDataContainer.h"
#include "OrluneMessageDomainConnectResponse.h"
#include "OrluneMessageDomainDisconnect.h"
#include "OrluneMessageStudentData.h"
#include "OrluneMessageUserIdRequest.h"
#include "OrluneMessageUserIdResponse.h"
#include "OrluneMCSMessageRoles.h"
#include "OrluneMessageFactory.h"
#include "OrluneNetnsLab.h"
#include "OrluneTestFlood.h"
#include "OrluneTestTcpPeer.h"
#include "OrluneTestUdp.h"

namespace {

using namespace orlune::test;
using Indications = COrluneTestIndicationSink::Indications;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::uint32_t kTimeout = 10;
constexpr std::uint16_t kFirstPrivateChannel = 0x8000;
constexpr int kPortAttempts = 5;

template <class T>
std::vector<std::shared_ptr<T>> AllOf(const Indications& indications) {
    std::vector<std::shared_ptr<T>> found;
    for (const auto& message : indications) {
        if (auto typed = As<T>(message)) {
            found.push_back(typed);
        }
    }
    return found;
}

// The data messages of type T that arrived in channel data.
template <class T>
std::vector<std::shared_ptr<COrluneEventMCSSendData>> DataOf(const Indications& indications) {
    std::vector<std::shared_ptr<COrluneEventMCSSendData>> found;
    for (const auto& data : AllOf<COrluneEventMCSSendData>(indications)) {
        if (As<T>(data->m_spDataMessage)) {
            found.push_back(data);
        }
    }
    return found;
}

bool Eventually(const std::function<bool()>& condition, milliseconds timeout = seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
}

// The teacher's side: listens, holds the domain and its own user 1001, and
// answers every command confirmation with the command, from inside the
// indication, to the confirming user only. What the sink does may run on an
// I/O thread after this object is gone, so it holds its state itself.
class CTopNode {
public:
    explicit CTopNode(std::uint32_t timeout = kTimeout,
                      COrluneMCSNodeController::Limits limits = COrluneMCSNodeController::Limits()) {
        // A dismissed student's own answer is what these tests check; on a
        // busy machine it may come after the top's grace for dismissed
        // links, which would then close the link first.
        limits.m_dismissGrace = std::chrono::hours(1);
        m_spController = std::make_shared<COrluneTestNodeController>(m_spSink, true, limits);
        std::weak_ptr<COrluneTestNodeController> weak = m_spController;
        m_spSink->SetOnIndication([weak, commanded = m_spCommanded](const MessagePtr& message) {
            const auto data = As<COrluneEventMCSSendData>(message);
            const auto controller = weak.lock();
            if (!data || !controller || !As<COrluneMessageCommandConfirm>(data->m_spDataMessage)) {
                return;
            }
            const auto command = std::make_shared<COrluneMessageControl>();
            command->m_eControlCommand = orlune::eControlLogOff;
            // Noted first: the student may have the command before the send
            // returns here.
            commanded->Add(data->m_nSenderId);
            EXPECT_TRUE(controller->SendDataRequest(kDomainId, {0, data->m_nSenderId}, controller->m_nNodeId, kTopUser,
                                                    data->m_nChannelId, command));
        });
        // The probed port may be taken, by a connection of another test
        // program, before the top listens on it: then another one.
        bool listening = false;
        for (int attempt = 0; attempt < kPortAttempts && !listening; ++attempt) {
            m_nPort = OrluneFreeTcpPort();
            listening = m_spController->Initialize(m_nPort, timeout);
            if (!listening) {
                m_spController->Uninitialize();
            }
        }
        m_bStarted =
            listening && m_spController->CreateDomain(kDomainId) && m_spController->AttachUser(kDomainId, m_nUserId);
    }

    ~CTopNode() {
        m_spSink->SetOnIndication(nullptr);
        m_spController->DetachUser(kDomainId, m_nUserId);
        m_spController->DeleteDomain(kDomainId);
        m_spController->Uninitialize();
    }

    std::set<std::uint16_t> Commanded() const { return m_spCommanded->Get(); }

    std::shared_ptr<COrluneTestIndicationSink> m_spSink = std::make_shared<COrluneTestIndicationSink>();
    std::shared_ptr<COrluneTestNodeController> m_spController;
    std::uint16_t m_nPort = 0;
    std::uint16_t m_nUserId = 0;
    bool m_bStarted = false;

private:
    struct CUsers {
        void Add(std::uint16_t user) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_setUsers.insert(user);
        }
        std::set<std::uint16_t> Get() const {
            std::lock_guard<std::mutex> lock(m_lock);
            return m_setUsers;
        }
        mutable std::mutex m_lock;
        std::set<std::uint16_t> m_setUsers;
    };
    std::shared_ptr<CUsers> m_spCommanded = std::make_shared<CUsers>();
};

// Leaves as a student's connector does: user removal, then the disconnect.
bool Leave(COrluneTestNodeController& controller, std::uint16_t user, std::int32_t reason) {
    const std::int64_t node = controller.m_nNodeId;
    const bool detached =
        controller.DetachUserIndication(kDomainId, user, node) && controller.DetachUser(kDomainId, user);
    return controller.DisconnectProvider(kDomainId, user, static_cast<orlune::q_mcs_Result_Codes>(reason)) && detached;
}

// A student's side, acting on its indications as its connector does: it
// attaches its user once connected, reports its identity once it has joined
// its own channel, confirms every private channel it joins, and answers a
// dismissal by leaving with the same reason.
void React(COrluneTestNodeController& controller, std::atomic<std::uint16_t>& user, const MessagePtr& message) {
    const std::int64_t node = controller.m_nNodeId;
    if (As<COrluneMessageDomainConnectResponse>(message)) {
        controller.AttachUser(kDomainId, node);
    } else if (const auto response = As<COrluneMessageUserIdResponse>(message)) {
        user = response->m_userId;
    } else if (const auto joined = As<COrluneMessageChannelJoinResponse>(message)) {
        if (joined->m_nChannelId == user) {
            auto identity = std::make_shared<COrluneMessageStudentData>();
            identity->m_nMCSId = user;
            identity->m_strUsername = u"Student";
            controller.SendDataRequest(kDomainId, {node, kNoUser}, node, user, kTopUser, identity);
        } else {
            auto confirm = std::make_shared<COrluneMessageCommandConfirm>();
            confirm->m_nCommandId = orlune::eChannelJoinResponse;
            controller.SendDataRequest(kDomainId, {node, kNoUser}, node, user, joined->m_nChannelId, confirm);
        }
    } else if (const auto disconnect = As<COrluneMessageDomainDisconnect>(message)) {
        Leave(controller, user, disconnect->m_nReason);
    }
}

class CLowerNode {
public:
    // topAddress: the top's IPv4 address in network byte order.
    explicit CLowerNode(std::uint16_t topPort, std::uint32_t topAddress = OrluneLoopbackIp()) {
        m_spController = std::make_shared<COrluneTestNodeController>(m_spSink, false);
        std::weak_ptr<COrluneTestNodeController> weak = m_spController;
        m_spSink->SetOnIndication([weak, user = m_spUser](const MessagePtr& message) {
            if (const auto controller = weak.lock()) {
                React(*controller, *user, message);
            }
        });
        m_bStarted = m_spController->Initialize(topPort, kTimeout) && m_spController->CreateDomain(kDomainId) &&
                     m_spController->ConnectProvider(kDomainId, topAddress, topPort, kTimeout);
    }

    ~CLowerNode() {
        m_spSink->SetOnIndication(nullptr);
        m_spController->DeleteDomain(kDomainId);
        m_spController->Uninitialize();
    }

    std::int64_t Node() const { return m_spController->m_nNodeId; }
    std::uint16_t User() const { return *m_spUser; }
    bool Leave(std::int32_t reason) { return ::Leave(*m_spController, User(), reason); }

    std::shared_ptr<COrluneTestIndicationSink> m_spSink = std::make_shared<COrluneTestIndicationSink>();
    std::shared_ptr<COrluneTestNodeController> m_spController;
    bool m_bStarted = false;

private:
    std::shared_ptr<std::atomic<std::uint16_t>> m_spUser = std::make_shared<std::atomic<std::uint16_t>>(0);
};

bool HasIdentityOf(const Indications& indications, std::uint16_t user) {
    for (const auto& data : DataOf<COrluneMessageStudentData>(indications)) {
        if (data->m_nSenderId == user) {
            return true;
        }
    }
    return false;
}

// The identity the top raised for a student, checked against the student's
// link.
void ExpectIdentity(const Indications& indications, const CLowerNode& student) {
    for (const auto& data : DataOf<COrluneMessageStudentData>(indications)) {
        if (data->m_nSenderId != student.User()) {
            continue;
        }
        EXPECT_EQ(data->m_nSendingNode, student.Node());
        EXPECT_EQ(data->m_nChannelId, kTopUser);
        EXPECT_EQ(data->m_nDomain, kDomainId);
        const auto identity = As<COrluneMessageStudentData>(data->m_spDataMessage);
        EXPECT_EQ(identity->m_nMCSId, student.User());
        EXPECT_EQ(identity->m_strUsername, u"Student");
        EXPECT_EQ(identity->m_nIPAddress, OrluneLoopbackIp());
        return;
    }
    ADD_FAILURE() << "no identity of user " << student.User();
}

TEST(MCSProviderLoopback, AClassroomFromJoiningToDismissal) {
    CTopNode top;
    ASSERT_TRUE(top.m_bStarted);
    ASSERT_EQ(top.m_nUserId, kTopUser);

    // Joining, one student after the other so that the user ids are known.
    CLowerNode a(top.m_nPort);
    ASSERT_TRUE(a.m_bStarted);
    ASSERT_TRUE(top.m_spSink->WaitFor([&](const Indications& i) { return HasIdentityOf(i, 1002); }));
    CLowerNode b(top.m_nPort);
    ASSERT_TRUE(b.m_bStarted);
    ASSERT_TRUE(top.m_spSink->WaitFor([&](const Indications& i) { return HasIdentityOf(i, 1003); }));
    EXPECT_EQ(a.User(), 1002);
    EXPECT_EQ(b.User(), 1003);
    EXPECT_NE(a.Node(), b.Node());
    ExpectIdentity(top.m_spSink->Snapshot(), a);
    ExpectIdentity(top.m_spSink->Snapshot(), b);
    for (CLowerNode* student : {&a, &b}) {
        const std::vector<int> joined{orlune::eDomainConnectResponse, orlune::eUserIdResponse,
                                      orlune::eChannelJoinResponse};
        EXPECT_EQ(student->m_spSink->Types(), joined);
    }

    // A command on a private channel: admitted, joined, confirmed, sent.
    std::uint16_t channel = 0;
    ASSERT_TRUE(top.m_spController->ChannelConvene(kDomainId, kTopUser, channel));
    EXPECT_EQ(channel, kFirstPrivateChannel);
    ASSERT_TRUE(top.m_spController->AdmitUsers(kDomainId, kTopUser, channel, {a.User(), b.User()}));
    for (CLowerNode* student : {&a, &b}) {
        ASSERT_TRUE(student->m_spSink->WaitFor(
            [](const Indications& i) { return DataOf<COrluneMessageControl>(i).size() == 1; }));
        const auto command = DataOf<COrluneMessageControl>(student->m_spSink->Snapshot()).front();
        EXPECT_EQ(command->m_nChannelId, channel);
        EXPECT_EQ(command->m_nSenderId, kTopUser);
        EXPECT_EQ(command->m_nSendingNode, top.m_spController->m_nNodeId);
        EXPECT_EQ(As<COrluneMessageControl>(command->m_spDataMessage)->m_eControlCommand, orlune::eControlLogOff);
    }
    const auto confirmations = DataOf<COrluneMessageCommandConfirm>(top.m_spSink->Snapshot());
    ASSERT_EQ(confirmations.size(), 2u);
    for (const auto& data : confirmations) {
        const auto confirm = As<COrluneMessageCommandConfirm>(data->m_spDataMessage);
        EXPECT_EQ(confirm->m_nChannelId, channel);
        EXPECT_EQ(confirm->m_nSenderId, data->m_nSenderId);
        EXPECT_EQ(confirm->m_nCommandId, static_cast<std::uint32_t>(orlune::eChannelJoinResponse));
    }
    EXPECT_EQ(top.Commanded(), (std::set<std::uint16_t>{1002, 1003}));

    // Expelled, A no longer takes the channel's data; its own channel's
    // data, sent after it, shows that the channel's has been dropped.
    ASSERT_TRUE(top.m_spController->ExpelUsers(kDomainId, kTopUser, channel, {a.User(), b.User()}));
    const auto late = std::make_shared<COrluneMessageControl>();
    ASSERT_TRUE(top.m_spController->SendDataRequest(kDomainId, {0, a.User()}, top.m_spController->m_nNodeId, kTopUser,
                                                    channel, late));
    ASSERT_TRUE(top.m_spController->SendDataRequest(kDomainId, {0, a.User()}, top.m_spController->m_nNodeId, kTopUser,
                                                    a.User(), std::make_shared<COrluneMessageDataContainer>()));
    ASSERT_TRUE(
        a.m_spSink->WaitFor([](const Indications& i) { return DataOf<COrluneMessageDataContainer>(i).size() == 1; }));
    EXPECT_EQ(DataOf<COrluneMessageControl>(a.m_spSink->Snapshot()).size(), 1u);
    EXPECT_TRUE(top.m_spController->ChannelDisband(kDomainId, channel));

    // A leaves.
    ASSERT_TRUE(a.Leave(static_cast<std::int32_t>(orlune::eMCSResultDisconnected)));
    ASSERT_TRUE(a.m_spSink->WaitForCount(orlune::eEventGlobal, 1));
    ASSERT_TRUE(top.m_spSink->WaitForCount(orlune::eDomainDisconnect, 1));
    const auto leaves = AllOf<COrluneEventStudentLeave>(top.m_spSink->Snapshot());
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves.front()->m_userId, 1002);
    EXPECT_EQ(leaves.front()->m_nodeId, a.Node());
    const auto aLeft = AllOf<COrluneMessageDomainDisconnect>(top.m_spSink->Snapshot()).front();
    EXPECT_EQ(aLeft->m_nCallingNode, a.Node());
    EXPECT_EQ(static_cast<std::uint32_t>(aLeft->m_nReason), 0xC065006Cu);
    EXPECT_FALSE(top.m_spController->IsOpen(kDomainId, {a.Node(), kNoUser}));
    const auto closed = AllOf<COrluneEventGlobal>(a.m_spSink->Snapshot()).front();
    EXPECT_EQ(closed->nType, 1u);
    EXPECT_FALSE(closed->m_spMessage);

    // B is dismissed and answers with the same reason.
    ASSERT_TRUE(top.m_spController->DisconnectProvider(kDomainId, b.User(), orlune::eMCSResultDismissedReserved));
    ASSERT_TRUE(b.m_spSink->WaitForCount(orlune::eEventGlobal, 1));
    ASSERT_TRUE(top.m_spSink->WaitForCount(orlune::eDomainDisconnect, 2));
    const auto bLeft = AllOf<COrluneMessageDomainDisconnect>(top.m_spSink->Snapshot()).back();
    EXPECT_EQ(bLeft->m_nCallingNode, b.Node());
    EXPECT_EQ(static_cast<std::uint32_t>(bLeft->m_nReason), 0xC065007Bu);
    const auto dismissal = AllOf<COrluneMessageDomainDisconnect>(b.m_spSink->Snapshot()).front();
    EXPECT_EQ(static_cast<std::uint32_t>(dismissal->m_nReason), 0xC065007Bu);
    EXPECT_EQ(dismissal->m_nCallingNode, top.m_spController->m_nNodeId);
    EXPECT_FALSE(top.m_spController->IsOpen(kDomainId, {b.Node(), kNoUser}));

    // Everything in order, and no network error at the top. A student may
    // see its link end before it hears that its disconnect was written.
    const std::vector<int> aTypes{
        orlune::eDomainConnectResponse, orlune::eUserIdResponse,   orlune::eChannelJoinResponse, orlune::eChannelAdmit,
        orlune::eChannelJoinResponse,   orlune::eEventMCSSendData, orlune::eEventMCSSendData,    orlune::eEventGlobal};
    const std::vector<int> bTypes{
        orlune::eDomainConnectResponse, orlune::eUserIdResponse,   orlune::eChannelJoinResponse, orlune::eChannelAdmit,
        orlune::eChannelJoinResponse,   orlune::eEventMCSSendData, orlune::eDomainDisconnect,    orlune::eEventGlobal};
    const std::vector<int> topTypes{orlune::eEventMCSSendData,  orlune::eEventMCSSendData,  orlune::eEventMCSSendData,
                                    orlune::eEventMCSSendData,  orlune::eEventStudentLeave, orlune::eDomainDisconnect,
                                    orlune::eEventStudentLeave, orlune::eDomainDisconnect};
    EXPECT_EQ(a.m_spSink->Types(), aTypes);
    EXPECT_EQ(b.m_spSink->Types(), bTypes);
    EXPECT_EQ(top.m_spSink->Types(true), topTypes);
    EXPECT_EQ(top.m_spController->GetNotAssignedCount(), 0u);
}

// Channel data to several students is framed once and queued on every
// link; each student takes it exactly once, and an address without a link
// is refused without keeping the others from their copy.
TEST(MCSProviderLoopback, ChannelDataToSeveralStudentsArrivesOnceAtEach) {
    CTopNode top;
    ASSERT_TRUE(top.m_bStarted);
    std::vector<std::unique_ptr<CLowerNode>> students;
    std::vector<orlune::_q_mcs_Connection> targets;
    for (std::uint16_t user = 1002; user <= 1004; ++user) {
        students.push_back(std::make_unique<CLowerNode>(top.m_nPort));
        ASSERT_TRUE(students.back()->m_bStarted);
        ASSERT_TRUE(top.m_spSink->WaitFor([&](const Indications& i) { return HasIdentityOf(i, user); }));
        targets.push_back({0, user});
    }
    // A private channel all of them joined, as a classroom's data goes.
    std::uint16_t channel = 0;
    ASSERT_TRUE(top.m_spController->ChannelConvene(kDomainId, kTopUser, channel));
    ASSERT_TRUE(top.m_spController->AdmitUsers(kDomainId, kTopUser, channel, {1002, 1003, 1004}));
    for (const auto& student : students) {
        ASSERT_TRUE(student->m_spSink->WaitFor(
            [](const Indications& i) { return DataOf<COrluneMessageControl>(i).size() == 1; }));
    }
    const std::int64_t topNode = top.m_spController->m_nNodeId;
    auto first = std::make_shared<COrluneMessageDataContainer>();
    first->m_nType = 1;
    ASSERT_TRUE(top.m_spController->SendDataRequest(kDomainId, targets, topNode, kTopUser, channel, first));
    auto second = std::make_shared<COrluneMessageDataContainer>();
    second->m_nType = 2;
    auto withStranger = targets;
    withStranger.push_back({0, 4000});
    EXPECT_FALSE(top.m_spController->SendDataRequest(kDomainId, withStranger, topNode, kTopUser, channel, second));

    for (const auto& student : students) {
        ASSERT_TRUE(student->m_spSink->WaitFor(
            [](const Indications& i) { return DataOf<COrluneMessageDataContainer>(i).size() == 2; }));
        const auto data = DataOf<COrluneMessageDataContainer>(student->m_spSink->Snapshot());
        ASSERT_EQ(data.size(), 2u);
        EXPECT_EQ(As<COrluneMessageDataContainer>(data[0]->m_spDataMessage)->m_nType, 1u);
        EXPECT_EQ(As<COrluneMessageDataContainer>(data[1]->m_spDataMessage)->m_nType, 2u);
        for (const auto& one : data) {
            EXPECT_EQ(one->m_nSenderId, kTopUser);
            EXPECT_EQ(one->m_nSendingNode, topNode);
            EXPECT_EQ(one->m_nChannelId, channel);
        }
    }
}

// A student written by hand on a raw TCP connection, free to ask the top
// for anything: it connects and gets its user id like a student, then sends
// whatever frames a test gives it and reads the top's answers one by one.
class CRawStudent {
public:
    static constexpr std::int64_t kNode = 0x0000007700000077LL;

    // from: the address of the student's end of the connection.
    bool Join(std::uint16_t port, const char* from = nullptr) {
        if (!m_peer.ConnectTo(port, from) ||
            !m_peer.Write(FrameOf(*As<COrluneMessageBase>(DomainConnectRequest(m_nNode)))) ||
            !As<COrluneMessageDomainConnectResponse>(Next())) {
            return false;
        }
        COrluneMessageUserIdRequest request;
        request.m_domain = kDomainId;
        request.m_requestingNode = m_nNode;
        const auto response = m_peer.Write(FrameOf(request)) ? As<COrluneMessageUserIdResponse>(Next()) : nullptr;
        m_nUser = response ? response->m_userId : 0;
        return m_nUser != 0;
    }

    // The m_nResult of the response to a join of the channel; -1 when none
    // came.
    std::int64_t AskToJoin(std::uint16_t channel) {
        COrluneMessageChannelJoinRequest join;
        join.m_nDomain = kDomainId;
        join.m_nNodeId = m_nNode;
        join.m_nUserId = m_nUser;
        join.m_nChannelId = channel;
        const auto response = m_peer.Write(FrameOf(join)) ? As<COrluneMessageChannelJoinResponse>(Next()) : nullptr;
        return response && response->m_nChannelId == channel ? response->m_nResult : -1;
    }

    // Channel data in its own name carrying these bytes.
    bool SendData(std::uint16_t channel, const std::vector<std::uint8_t>& payload) {
        const auto send = As<COrluneMessageChannelSend>(EnvelopeOf(m_nNode, m_nUser, channel, payload));
        return send && m_peer.Write(FrameOf(*send));
    }

    bool SendContainer(std::uint16_t channel) { return SendData(channel, FrameOf(COrluneMessageDataContainer())); }

    // The next whole message from the top; empty after a time-out.
    MessagePtr Next() {
        std::vector<std::uint8_t> frame;
        if (!m_peer.Read(11, frame, seconds(5))) {
            return nullptr;
        }
        const std::uint32_t size =
            frame[4] | (frame[5] << 8) | (frame[6] << 16) | (static_cast<std::uint32_t>(frame[7]) << 24);
        if (size < 11 || size > 65536 || (size > 11 && !m_peer.Read(size - 11, frame, seconds(5)))) {
            return nullptr;
        }
        return COrluneMessageFactory::CreateMessage(frame, static_cast<std::uint32_t>(frame.size()));
    }

    COrluneTestTcpPeer m_peer;
    std::uint16_t m_nUser = 0;
    std::int64_t m_nNode = kNode;
};

// A student's other connections (its pictures) are tied to its classroom
// link by the peer's address: the link from another computer answers with
// that computer's address, and with the top's own as its local end.
TEST(MCSProviderLoopback, ALinkTellsItsPeersAddressApartFromItsOwn) {
    CTopNode top;
    ASSERT_TRUE(top.m_bStarted);
    CRawStudent raw;
    ASSERT_TRUE(raw.Join(top.m_nPort, "127.0.0.2"));
    const orlune::_q_mcs_Connection link{0, raw.m_nUser};
    std::uint32_t peer = 0;
    std::uint32_t own = 0;
    ASSERT_TRUE(top.m_spController->GetPeerIPAddress(kDomainId, link, peer));
    ASSERT_TRUE(top.m_spController->GetIPAddress(kDomainId, link, own));
    EXPECT_EQ(peer, htonl(0x7F000002));
    EXPECT_EQ(own, htonl(0x7F000001));
    std::uint32_t none = 7;
    EXPECT_FALSE(top.m_spController->GetPeerIPAddress(kDomainId, {0, 1999}, none));
    EXPECT_EQ(none, 7u);
}

// A client whose end of the connection is 127.0.0.2: another computer, as
// far as the top can tell.
class CPeerElsewhere {
public:
    bool ConnectTo(std::uint16_t port) {
        boost::system::error_code error;
        m_socket.open(boost::asio::ip::tcp::v4(), error);
        m_socket.bind({boost::asio::ip::make_address_v4("127.0.0.2"), 0}, error);
        m_socket.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port}, error);
        return !error;
    }

    bool Write(const std::vector<std::uint8_t>& bytes) {
        boost::system::error_code error;
        boost::asio::write(m_socket, boost::asio::buffer(bytes), error);
        return !error;
    }

    // True when the top closes the connection within the time, having sent
    // nothing.
    bool ClosedUnanswered(milliseconds within) {
        pollfd poll{m_socket.native_handle(), POLLIN, 0};
        if (::poll(&poll, 1, static_cast<int>(within.count())) != 1) {
            return false;
        }
        std::uint8_t byte = 0;
        return ::recv(m_socket.native_handle(), &byte, 1, 0) == 0;
    }

private:
    boost::asio::io_context m_io;
    boost::asio::ip::tcp::socket m_socket{m_io};
};

// The data containers the top raised from this user, by channel.
std::multiset<std::uint16_t> ContainersFrom(const Indications& indications, std::uint16_t user) {
    std::multiset<std::uint16_t> channels;
    for (const auto& data : DataOf<COrluneMessageDataContainer>(indications)) {
        if (data->m_nSenderId == user) {
            channels.insert(data->m_nChannelId);
        }
    }
    return channels;
}

// What a student may join and send, checked over real links: a raw student
// asks for channels it has no business in, wraps local events, and a peer
// elsewhere names its node id. Each refused step is followed by data on its
// own channel that must come first.
TEST(MCSProviderLoopback, ChannelRulesHoldForAStudentThatAsksForMore) {
    CTopNode top;
    ASSERT_TRUE(top.m_bStarted);
    CLowerNode a(top.m_nPort);
    ASSERT_TRUE(a.m_bStarted);
    ASSERT_TRUE(top.m_spSink->WaitFor([&](const Indications& i) { return HasIdentityOf(i, 1002); }));
    CRawStudent raw;
    ASSERT_TRUE(raw.Join(top.m_nPort));
    const std::uint16_t own = raw.m_nUser;
    ASSERT_EQ(own, 1003);
    ASSERT_EQ(raw.AskToJoin(own), 0);
    std::uint16_t channel = 0;
    ASSERT_TRUE(top.m_spController->ChannelConvene(kDomainId, kTopUser, channel));

    std::size_t markers = 0;
    const auto marked = [&] {
        ++markers;
        return raw.SendContainer(own) && top.m_spSink->WaitFor([&](const Indications& i) {
            return ContainersFrom(i, own).count(own) == markers;
        });
    };

    const struct {
        const char* m_szCase;
        std::uint16_t m_nChannel;
    } refused[] = {
        {"another student's user-id channel", 1002},
        {"the teacher's user-id channel", kTopUser},
        {"a private channel nobody was admitted to", channel},
        {"a private id that was never convened", 0x8123},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.m_szCase);
        EXPECT_EQ(raw.AskToJoin(c.m_nChannel), COrluneMCSDomain::kJoinRefused);
        // Every student sends on the teacher's channel without joining it.
        if (c.m_nChannel != kTopUser) {
            EXPECT_TRUE(raw.SendContainer(c.m_nChannel));
        }
        EXPECT_TRUE(marked());
    }

    // Local events, bare and inside channel data, go nowhere.
    ASSERT_TRUE(raw.m_peer.Write(LocalEventFrame(orlune::eEventGlobal)));
    ASSERT_TRUE(raw.SendData(own, LocalEventFrame(orlune::eEventStudentLeave)));
    ASSERT_TRUE(raw.SendData(kTopUser, LocalEventFrame(orlune::eEventGlobal)));
    ASSERT_TRUE(marked());

    // Admitted is only who the teacher admitted.
    ASSERT_TRUE(top.m_spController->AdmitUsers(kDomainId, kTopUser, channel, {a.User()}));
    ASSERT_TRUE(As<COrluneMessageChannelAdmit>(raw.Next()));
    ASSERT_TRUE(a.m_spSink->WaitFor([](const Indications& i) { return DataOf<COrluneMessageControl>(i).size() == 1; }));
    EXPECT_EQ(raw.AskToJoin(channel), COrluneMCSDomain::kJoinRefused);
    ASSERT_TRUE(top.m_spController->AdmitUsers(kDomainId, kTopUser, channel, {a.User(), own}));
    ASSERT_TRUE(As<COrluneMessageChannelAdmit>(raw.Next()));
    EXPECT_EQ(raw.AskToJoin(channel), 0);
    ASSERT_TRUE(raw.SendContainer(channel));
    ASSERT_TRUE(marked());
    EXPECT_EQ(ContainersFrom(top.m_spSink->Snapshot(), own).count(channel), 1u);
    ASSERT_TRUE(top.m_spController->ExpelUsers(kDomainId, kTopUser, channel, {own}));
    ASSERT_TRUE(As<COrluneMessageChannelExpel>(raw.Next()));
    EXPECT_EQ(raw.AskToJoin(channel), COrluneMCSDomain::kJoinRefused);

    // Nothing but the markers and the one admitted container was raised,
    // and no local event.
    const auto containers = ContainersFrom(top.m_spSink->Snapshot(), own);
    EXPECT_EQ(containers.count(own), markers);
    EXPECT_EQ(containers.size(), markers + 1);
    for (const auto& indication : top.m_spSink->Snapshot()) {
        if (const auto data = As<COrluneEventMCSSendData>(indication)) {
            EXPECT_FALSE(orlune::IsLocalEventType(data->m_spDataMessage->GetMsgType()));
        } else {
            EXPECT_NE(indication->GetMsgType(), orlune::eEventGlobal);
            EXPECT_NE(indication->GetMsgType(), orlune::eEventStudentLeave);
        }
    }

    // Another computer naming the raw student's node id is closed, and the
    // student keeps its link; the same computer coming back takes it over.
    CPeerElsewhere impostor;
    ASSERT_TRUE(impostor.ConnectTo(top.m_nPort));
    ASSERT_TRUE(impostor.Write(FrameOf(*DomainConnectRequest(CRawStudent::kNode))));
    EXPECT_TRUE(impostor.ClosedUnanswered(seconds(5)));
    EXPECT_TRUE(marked());
    COrluneTestTcpPeer again;
    ASSERT_TRUE(again.ConnectTo(top.m_nPort));
    ASSERT_TRUE(again.Write(FrameOf(*DomainConnectRequest(CRawStudent::kNode))));
    std::vector<std::uint8_t> rest;
    EXPECT_TRUE(raw.m_peer.ReadToEnd(rest, seconds(5)));
    std::vector<std::uint8_t> answer;
    ASSERT_TRUE(again.Read(11, answer, seconds(5)));
    EXPECT_EQ(answer[8], orlune::eDomainConnectResponse);
}

// A student admitted to a private channel leaves, and the next computer to
// join is given its user id: the seat stays with the student that left, so
// the newcomer's join is refused and its data on the channel is not taken.
TEST(MCSProviderLoopback, ADepartedStudentsSeatDoesNotPassToTheNextHolderOfItsUserId) {
    CTopNode top;
    ASSERT_TRUE(top.m_bStarted);
    std::uint16_t channel = 0;
    ASSERT_TRUE(top.m_spController->ChannelConvene(kDomainId, kTopUser, channel));
    ASSERT_EQ(channel, 0x8000);
    auto departed = std::make_unique<CRawStudent>();
    ASSERT_TRUE(departed->Join(top.m_nPort));
    const std::uint16_t user = departed->m_nUser;
    ASSERT_TRUE(top.m_spController->AdmitUsers(kDomainId, kTopUser, channel, {user}));
    ASSERT_TRUE(As<COrluneMessageChannelAdmit>(departed->Next()));
    ASSERT_EQ(departed->AskToJoin(channel), 0);

    COrluneMessageDomainDisconnect leave;
    leave.m_nCallingNode = CRawStudent::kNode;
    leave.m_nCallingDomain = kDomainId;
    ASSERT_TRUE(departed->m_peer.Write(FrameOf(leave)));
    std::vector<std::uint8_t> rest;
    ASSERT_TRUE(departed->m_peer.ReadToEnd(rest, seconds(5)));
    departed.reset();

    CRawStudent next;
    next.m_nNode = CRawStudent::kNode + 1;
    ASSERT_TRUE(next.Join(top.m_nPort));
    ASSERT_EQ(next.m_nUser, user);
    ASSERT_EQ(next.AskToJoin(user), 0);
    EXPECT_EQ(next.AskToJoin(channel), 1);
    ASSERT_TRUE(next.SendContainer(channel));
    // A marker on its own channel comes after whatever the channel took.
    ASSERT_TRUE(next.SendContainer(user));
    ASSERT_TRUE(top.m_spSink->WaitFor([&](const Indications& i) { return ContainersFrom(i, user).count(user) == 1; }));
    EXPECT_EQ(ContainersFrom(top.m_spSink->Snapshot(), user).count(channel), 0u);
}

// Peers that connect to the top but never join: each is closed, and the
// top keeps nothing of it.
class MCSProviderStrangerTest : public ::testing::Test {
protected:
    // The top's own figures but these bounds on links that have not joined.
    static COrluneMCSNodeController::Limits UnjoinedBounds(std::size_t total, std::size_t perAddress) {
        COrluneMCSNodeController::Limits limits;
        limits.m_unjoined.m_nTotal = total;
        limits.m_unjoined.m_nPerAddress = perAddress;
        return limits;
    }

    static bool ClosedByTheTop(COrluneTestTcpPeer& peer, milliseconds within) {
        std::vector<std::uint8_t> bytes;
        return peer.ReadToEnd(bytes, within) && bytes.empty();
    }

    static bool HasError(const CTopNode& top, orlune::NetworkErrorCategory category) {
        for (const auto& error : AllOf<COrluneEventNetworkError>(top.m_spSink->Snapshot())) {
            if (error->m_eErrorCategory == category && error->m_nGeneratorUserId == 0) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(MCSProviderStrangerTest, ASilentPeerIsClosedAfterTheTimeOut) {
    CTopNode top(1);
    ASSERT_TRUE(top.m_bStarted);
    COrluneTestTcpPeer peer;
    ASSERT_TRUE(peer.ConnectTo(top.m_nPort));
    EXPECT_TRUE(ClosedByTheTop(peer, seconds(5)));
    EXPECT_TRUE(Eventually([&] { return HasError(top, orlune::eReceiveTimedOut); }));
    EXPECT_TRUE(Eventually([&] { return top.m_spController->GetNotAssignedCount() == 0; }));
}

TEST_F(MCSProviderStrangerTest, GarbageIsClosedAtOnce) {
    CTopNode top;
    ASSERT_TRUE(top.m_bStarted);
    COrluneTestTcpPeer peer;
    ASSERT_TRUE(peer.ConnectTo(top.m_nPort));
    const std::string request = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_TRUE(peer.Write(std::vector<std::uint8_t>(request.begin(), request.end())));
    // Well before the time-out of 10 s.
    EXPECT_TRUE(ClosedByTheTop(peer, seconds(3)));
    EXPECT_TRUE(Eventually([&] { return HasError(top, orlune::eReceive); }));
    EXPECT_TRUE(Eventually([&] { return top.m_spController->GetNotAssignedCount() == 0; }));
}

// Links that never join are bounded per remote address and in total. A
// connection from an address that holds its bound of links older than five
// seconds is closed at once, long before the time-out (younger ones do not
// count yet); one that finds the total reached takes the place of the oldest
// link of the address that came most often. A bound frees up as links go.
TEST_F(MCSProviderStrangerTest, BeyondTheUnjoinedBoundsTheNewcomerOrTheBusiestHostsOldestIsClosed) {
    COrluneLogCapture log;
    CTopNode top(kTimeout, UnjoinedBounds(4, 2));
    ASSERT_TRUE(top.m_bStarted);
    auto connect = [&](const char* from) {
        auto peer = std::make_unique<COrluneTestTcpPeer>();
        EXPECT_TRUE(peer->ConnectTo(top.m_nPort, from)) << from;
        return peer;
    };
    auto first = connect("127.0.0.1");
    auto second = connect("127.0.0.1");
    // Young: beyond the bound of two, and still kept.
    auto third = connect("127.0.0.1");
    ASSERT_TRUE(Eventually([&] { return top.m_spController->GetNotAssignedCount() == 3; }));
    // Five seconds on, all three count.
    EXPECT_FALSE(third->WaitReadable(milliseconds(5100))) << "closed";
    auto fourthFromTheSameAddress = connect("127.0.0.1");
    EXPECT_TRUE(ClosedByTheTop(*fourthFromTheSameAddress, seconds(3)));
    auto other = connect("127.0.0.2");
    ASSERT_TRUE(Eventually([&] { return top.m_spController->GetNotAssignedCount() == 4; }));
    // The total is reached: 127.0.0.1 came most often, and its oldest goes.
    auto beyondTheTotal = connect("127.0.0.3");
    EXPECT_TRUE(ClosedByTheTop(*first, seconds(3)));
    EXPECT_TRUE(Eventually([&] { return top.m_spController->GetNotAssignedCount() == 4; }));
    EXPECT_FALSE(beyondTheTotal->WaitReadable(milliseconds(100))) << "closed";
    EXPECT_FALSE(second->WaitReadable(milliseconds(0))) << "closed";
    EXPECT_FALSE(third->WaitReadable(milliseconds(0))) << "closed";
    EXPECT_FALSE(other->WaitReadable(milliseconds(0))) << "closed";

    // Two from the first address hang up: room again, and nobody goes.
    second->Close();
    third->Close();
    ASSERT_TRUE(Eventually([&] { return top.m_spController->GetNotAssignedCount() == 2; }));
    auto again = connect("127.0.0.1");
    EXPECT_TRUE(Eventually([&] { return top.m_spController->GetNotAssignedCount() == 3; }));
    EXPECT_FALSE(other->WaitReadable(milliseconds(100))) << "closed";
    EXPECT_FALSE(beyondTheTotal->WaitReadable(milliseconds(0))) << "closed";
    EXPECT_FALSE(again->WaitReadable(milliseconds(0))) << "closed";
    // Reading the log ends the capture, so it is read last.
    EXPECT_EQ(log.Count("WARNING",
                        "COrluneMCSProvider::OnAccept - 3 links from 127.0.0.1 have not joined yet; the "
                        "connection is closed."),
              1u);
    EXPECT_EQ(log.Count("WARNING",
                        "COrluneMCSProvider::OnAccept - 4 links have not joined yet; the oldest from 127.0.0.1 is "
                        "closed for the connection from 127.0.0.3."),
              1u);
}

// Thirty students behind one address (a school's NAT, a terminal server)
// connect together, and each asks to join only once all of them are
// connected: every one of them joins, under the bound of sixteen links not
// joined from one address.
TEST_F(MCSProviderStrangerTest, ThirtyStudentsBehindOneAddressAllJoinThoughTheirRequestsComeLate) {
    constexpr std::size_t kStudents = 30;
    CTopNode top;
    ASSERT_TRUE(top.m_bStarted);
    std::vector<std::unique_ptr<COrluneTestTcpPeer>> students;
    for (std::size_t n = 0; n < kStudents; ++n) {
        students.push_back(std::make_unique<COrluneTestTcpPeer>());
        ASSERT_TRUE(students.back()->ConnectTo(top.m_nPort, "127.0.7.1"));
    }
    EXPECT_TRUE(Eventually([&] { return top.m_spController->GetNotAssignedCount() == kStudents; }))
        << top.m_spController->GetNotAssignedCount() << " links kept";
    std::size_t joined = 0;
    for (std::size_t n = 0; n < kStudents; ++n) {
        std::vector<std::uint8_t> answer;
        if (students[n]->Write(FrameOf(*DomainConnectRequest(0x0000007700000001LL + static_cast<std::int64_t>(n)))) &&
            students[n]->Read(11, answer, seconds(5)) && answer[8] == orlune::eDomainConnectResponse) {
            ++joined;
        }
    }
    EXPECT_EQ(joined, kStudents);
}

// Twenty-four hosts hold every place for links that have not joined, sixteen
// links each, and make every link the top closes again at once. A student
// that joins meanwhile still joins, and as soon as it does when nobody
// holds the places.
TEST_F(MCSProviderStrangerTest, AStudentJoinsWhileManyHostsHoldEveryPlace) {
    constexpr std::size_t kHosts = 24;
    CTopNode top;
    ASSERT_TRUE(top.m_bStarted);
    // Each student stays, so that the next one gets the next user id.
    std::vector<std::unique_ptr<CLowerNode>> students;
    const auto join = [&](std::uint16_t user) {
        const auto started = std::chrono::steady_clock::now();
        students.push_back(std::make_unique<CLowerNode>(top.m_nPort));
        EXPECT_TRUE(students.back()->m_bStarted);
        const bool joined = top.m_spSink->WaitFor(
            [&](const Indications& indications) { return HasIdentityOf(indications, user); }, seconds(30));
        EXPECT_TRUE(joined) << "user " << user << " never joined";
        return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started);
    };
    const milliseconds alone = join(1002);

    // Sixteen each: the most links one address may hold that have not joined.
    constexpr std::size_t kPerAddress = 16;
    constexpr std::size_t kPlaces = 256;
    COrluneTestFlood flood(top.m_nPort, "127.0.3.", kHosts, kPerAddress);
    ASSERT_TRUE(flood.Start(false));
    ASSERT_TRUE(flood.WaitFirstRound(seconds(60)));
    // The places are taken, and the hosts have made again, several times
    // over, what the top closed.
    constexpr std::size_t kRounds = 3;
    ASSERT_TRUE(Eventually(
        [&] {
            return top.m_spController->GetNotAssignedCount() == kPlaces &&
                   flood.Made() >= kRounds * kHosts * kPerAddress;
        },
        seconds(60)))
        << top.m_spController->GetNotAssignedCount() << " links not joined, " << flood.Made() << " made";
    const milliseconds attacked = join(1003);
    const std::size_t made = flood.Made();
    flood.Stop();
    std::cout << "[ figures  ] a student's join: " << alone.count() << " ms alone, " << attacked.count() << " ms while "
              << kHosts << " hosts hold the " << kPlaces << " places (" << made << " connections made)" << std::endl;
}

// Hosts, more than there are places for links that have not joined, each
// remake their one link as soon as the top closes it. A student whose first
// frame comes only after they have churned through every place several
// times still joins, every time.
TEST_F(MCSProviderStrangerTest, ASlowStudentJoinsWhileHostsChurnThroughEveryPlace) {
    constexpr std::size_t kPlaces = 8;
    constexpr std::size_t kHosts = 24;
    constexpr int kJoins = 3;
    CTopNode top(kTimeout, UnjoinedBounds(kPlaces, 16));
    ASSERT_TRUE(top.m_bStarted);
    COrluneTestFlood flood(top.m_nPort, "127.0.5.", kHosts, 1);
    ASSERT_TRUE(flood.Start(false));
    ASSERT_TRUE(flood.WaitFirstRound(seconds(30)));
    ASSERT_TRUE(Eventually([&] { return flood.Made() >= 3 * kHosts; }, seconds(30)));
    int joined = 0;
    for (int attempt = 0; attempt < kJoins; ++attempt) {
        COrluneTestTcpPeer student;
        const std::string from = "127.0.6." + std::to_string(attempt + 1);
        ASSERT_TRUE(student.ConnectTo(top.m_nPort, from.c_str()));
        ASSERT_TRUE(Eventually([&] { return top.m_spController->GetNotAssignedCount() == kPlaces; }));
        // Slow: the hosts go through every place five times before its first
        // frame leaves.
        const std::size_t before = flood.Made();
        ASSERT_TRUE(Eventually([&] { return flood.Made() >= before + 5 * kPlaces; }, seconds(30)));
        std::vector<std::uint8_t> answer;
        if (student.Write(FrameOf(*DomainConnectRequest(0x0000006600000001LL + attempt))) &&
            student.Read(11, answer, seconds(5)) && answer[8] == orlune::eDomainConnectResponse) {
            ++joined;
        }
    }
    const std::size_t made = flood.Made();
    flood.Stop();
    std::cout << "[ figures  ] a slow student joined " << joined << " of " << kJoins << " times while " << kHosts
              << " hosts churned through " << kPlaces << " places (" << made << " connections made)" << std::endl;
    EXPECT_EQ(joined, kJoins);
}

// Three hundred hosts churn through every place for links that have not
// joined: each holds one link until the top closes it for a newcomer, and
// makes it again half a second later, so every link is younger than the
// grace and each address comes every few seconds. Twenty students behind
// one address (a school's NAT, a terminal server) then connect at once, and
// their first frames leave only once the hosts have come a hundred times
// more: every one of them joins, however many links their address brought
// together. A second class after them does as well.
TEST_F(MCSProviderStrangerTest, AClassBehindOneAddressJoinsWholeDuringAChurnFlood) {
    constexpr std::size_t kHosts = 300;
    constexpr std::size_t kStudents = 20;
    constexpr std::size_t kLateBy = 100;
    CTopNode top;
    ASSERT_TRUE(top.m_bStarted);
    COrluneTestFlood flood(top.m_nPort, "127.9.0.", kHosts, 1, milliseconds(500));
    ASSERT_TRUE(flood.Start(false));
    ASSERT_TRUE(flood.WaitFirstRound(seconds(60)));
    // Every host has come a few times.
    ASSERT_TRUE(Eventually([&] { return flood.Made() >= 4 * kHosts; }, seconds(120)))
        << flood.Made() << " connections made";
    std::int64_t node = 0x0000008800000001LL;
    for (const char* from : {"127.0.8.1", "127.0.8.2"}) {
        std::vector<std::unique_ptr<COrluneTestTcpPeer>> students;
        for (std::size_t n = 0; n < kStudents; ++n) {
            students.push_back(std::make_unique<COrluneTestTcpPeer>());
            ASSERT_TRUE(students.back()->ConnectTo(top.m_nPort, from)) << from;
        }
        const std::size_t before = flood.Made();
        ASSERT_TRUE(Eventually([&] { return flood.Made() >= before + kLateBy; }, seconds(60)));
        std::size_t joined = 0;
        for (const auto& student : students) {
            std::vector<std::uint8_t> answer;
            if (student->Write(FrameOf(*DomainConnectRequest(node++))) && student->Read(11, answer, seconds(5)) &&
                answer[8] == orlune::eDomainConnectResponse) {
                ++joined;
            }
        }
        EXPECT_EQ(joined, kStudents) << "from " << from << ", " << flood.Made() << " connections made";
    }
    flood.Stop();
}

// Members of the domain are bounded per peer address: beyond the bound a
// join from that address is closed unanswered, while other addresses, and
// a member of that address coming back, still join; a member that leaves
// frees its place.
TEST_F(MCSProviderStrangerTest, MembersFromOneAddressAreBounded) {
    constexpr std::size_t kBound = 3;
    COrluneMCSNodeController::Limits limits;
    limits.m_nMembersPerAddress = kBound;
    CTopNode top(kTimeout, limits);
    ASSERT_TRUE(top.m_bStarted);
    std::vector<std::unique_ptr<CRawStudent>> members;
    const auto join = [&](const char* from, std::int64_t node) {
        members.push_back(std::make_unique<CRawStudent>());
        members.back()->m_nNode = node;
        return members.back()->Join(top.m_nPort, from);
    };
    for (std::size_t i = 0; i < kBound; ++i) {
        ASSERT_TRUE(join("127.0.7.1", 0x0000005500000001LL + static_cast<std::int64_t>(i))) << i;
    }
    COrluneTestTcpPeer beyond;
    ASSERT_TRUE(beyond.ConnectTo(top.m_nPort, "127.0.7.1"));
    ASSERT_TRUE(beyond.Write(FrameOf(*DomainConnectRequest(0x0000005500000099LL))));
    EXPECT_TRUE(ClosedByTheTop(beyond, seconds(5)));
    EXPECT_TRUE(join("127.0.7.2", 0x0000005500000100LL));
    // The first member's computer connects again: its new link replaces its own.
    EXPECT_TRUE(join("127.0.7.1", 0x0000005500000001LL));
    // One leaves: its place is free again.
    members[1]->m_peer.Close();
    std::int64_t next = 0x0000005500000200LL;
    EXPECT_TRUE(Eventually([&] { return join("127.0.7.1", next++); }));
}

// A node that joins and never says who it is is closed at the deadline; one
// that the owner marked as identified stays.
TEST_F(MCSProviderStrangerTest, AJoinedNodeThatNeverSaysWhoItIsIsClosed) {
    COrluneMCSNodeController::Limits limits;
    limits.m_identityDeadline = milliseconds(300);
    CTopNode top(kTimeout, limits);
    ASSERT_TRUE(top.m_bStarted);
    CRawStudent identified;
    identified.m_nNode = 0x0000004400000001LL;
    ASSERT_TRUE(identified.Join(top.m_nPort));
    ASSERT_TRUE(top.m_spController->MarkIdentified(kDomainId, identified.m_nUser));
    CRawStudent silent;
    silent.m_nNode = 0x0000004400000002LL;
    ASSERT_TRUE(silent.Join(top.m_nPort));
    EXPECT_TRUE(ClosedByTheTop(silent.m_peer, seconds(10)));
    EXPECT_FALSE(top.m_spController->IsOpen(kDomainId, {0, silent.m_nUser}));
    // One more that joins only now: once it is closed, whatever the identified
    // node's deadline did is long done.
    CRawStudent later;
    later.m_nNode = 0x0000004400000003LL;
    ASSERT_TRUE(later.Join(top.m_nPort));
    EXPECT_TRUE(ClosedByTheTop(later.m_peer, seconds(10)));
    EXPECT_TRUE(top.m_spController->IsOpen(kDomainId, {0, identified.m_nUser}));
    EXPECT_FALSE(identified.m_peer.WaitReadable(milliseconds(0))) << "closed";
}

TEST_F(MCSProviderStrangerTest, APeerThatHangsUpIsForgotten) {
    CTopNode top;
    ASSERT_TRUE(top.m_bStarted);
    COrluneTestTcpPeer peer;
    ASSERT_TRUE(peer.ConnectTo(top.m_nPort));
    ASSERT_TRUE(Eventually([&] { return top.m_spController->GetNotAssignedCount() == 1; }));
    peer.Close();
    EXPECT_TRUE(Eventually([&] { return top.m_spController->GetNotAssignedCount() == 0; }));
    EXPECT_TRUE(HasError(top, orlune::eReceiveCompletion));
}

TEST_F(MCSProviderStrangerTest, ARequestForAnotherDomainIsClosedUnanswered) {
    CTopNode top;
    ASSERT_TRUE(top.m_bStarted);
    COrluneTestTcpPeer peer;
    ASSERT_TRUE(peer.ConnectTo(top.m_nPort));
    COrluneMessageDomainConnectRequest request;
    request.m_calling_node = 0x0000000900000009LL;
    request.m_calling_domain = 0x1234;
    request.m_called_domain = 0x1234;
    ASSERT_TRUE(peer.Write(FrameOf(request)));
    EXPECT_TRUE(ClosedByTheTop(peer, seconds(3)));
    EXPECT_EQ(top.m_spController->GetNotAssignedCount(), 0u);
}

// A lower node whose top is not there hears of it and keeps nothing.
TEST(MCSProviderLoopback, AFailedConnectIsReportedAndForgotten) {
    const std::uint16_t port = OrluneFreeTcpPort();
    auto sink = std::make_shared<COrluneTestIndicationSink>();
    auto lower = std::make_shared<COrluneTestNodeController>(sink, false);
    ASSERT_TRUE(lower->Initialize(port, kTimeout));
    ASSERT_TRUE(lower->CreateDomain(kDomainId));
    ASSERT_TRUE(lower->ConnectProvider(kDomainId, OrluneLoopbackIp(), port, kTimeout));
    ASSERT_TRUE(sink->WaitForCount(orlune::eEventNetworkError, 1));
    const auto error = AllOf<COrluneEventNetworkError>(sink->Snapshot()).front();
    EXPECT_EQ(error->m_eErrorCategory, orlune::eConnect);
    EXPECT_EQ(error->m_eErrorSource, orlune::eMCSConnection);
    // Forgotten once the owner has heard of it.
    EXPECT_TRUE(Eventually([&] { return lower->GetNotAssignedCount() == 0; }));
    lower->DeleteDomain(kDomainId);
    lower->Uninitialize();
}

// Two students on computers of their own; one's cable is pulled. The top
// sends to both all along, as a teacher asks for pictures, so the system
// keeps retrying what the cut student never acknowledges. The cut student's
// link fails within twice the top's time-out, in that student's name; the
// other's stays and still carries data.
TEST(MCSProviderLab, APulledCableFailsThatStudentsLinkAloneWithinTheBound) {
    ORLUNE_SKIP_WITHOUT_PRIVATE_NETNS();
    COrluneNetnsLab lab(3);
    if (!lab.IsReady()) {
        GTEST_SKIP() << lab.GetReason();
    }
    // The top listens in the first computer's namespace; its links are
    // watched for the length of its time-out, one second here.
    auto top = lab.RunIn(0, [] { return std::make_unique<CTopNode>(1); });
    ASSERT_TRUE(top->m_bStarted);
    auto cut = lab.RunIn(1, [&] { return std::make_unique<CLowerNode>(top->m_nPort, COrluneNetnsLab::GetAddress(0)); });
    auto kept =
        lab.RunIn(2, [&] { return std::make_unique<CLowerNode>(top->m_nPort, COrluneNetnsLab::GetAddress(0)); });
    ASSERT_TRUE(cut->m_bStarted);
    ASSERT_TRUE(kept->m_bStarted);
    ASSERT_TRUE(top->m_spSink->WaitFor([&](const Indications& indications) {
        return HasIdentityOf(indications, cut->User()) && HasIdentityOf(indications, kept->User());
    }));

    const auto failed = [&](std::uint16_t user) {
        return [user](const Indications& indications) {
            for (const auto& error : AllOf<COrluneEventNetworkError>(indications)) {
                if (error->m_nGeneratorUserId == user && error->m_eErrorSource == orlune::eMCSConnection &&
                    error->m_eErrorCategory != orlune::eReceiveTimedOut) {
                    return true;
                }
            }
            return false;
        };
    };
    const auto send = [&](std::uint16_t user) {
        return top->m_spController->SendDataRequest(kDomainId, {0, user}, top->m_spController->m_nNodeId, kTopUser,
                                                    user, std::make_shared<COrluneMessageDataContainer>());
    };
    ASSERT_TRUE(lab.SetCable(1, false));
    const auto deadline = std::chrono::steady_clock::now() + seconds(20);
    bool reported = false;
    while (!reported && std::chrono::steady_clock::now() < deadline) {
        send(cut->User());
        send(kept->User());
        reported = top->m_spSink->WaitFor(failed(cut->User()), milliseconds(500));
    }
    ASSERT_TRUE(reported) << "the cut student's link never failed";
    for (const auto& error : AllOf<COrluneEventNetworkError>(top->m_spSink->Snapshot())) {
        if (error->m_nGeneratorUserId == cut->User() && error->m_eErrorCategory != orlune::eReceiveTimedOut) {
            EXPECT_EQ(error->m_nErrorCode, orlune::eTimedOut) << error->GetErrorCategoryDescription();
        }
    }
    EXPECT_TRUE(Eventually([&] { return !top->m_spController->IsOpen(kDomainId, {0, cut->User()}); }));

    // The other student's link is whole: it still gets what the top sends.
    const std::size_t before = kept->m_spSink->Count(orlune::eEventMCSSendData);
    ASSERT_TRUE(send(kept->User()));
    EXPECT_TRUE(kept->m_spSink->WaitForCount(orlune::eEventMCSSendData, before + 1));
    EXPECT_FALSE(failed(kept->User())(top->m_spSink->Snapshot()));
    EXPECT_TRUE(top->m_spController->IsOpen(kDomainId, {0, kept->User()}));
    ASSERT_TRUE(lab.SetCable(1, true));
}

}  // namespace
