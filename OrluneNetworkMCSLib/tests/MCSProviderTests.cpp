// The provider on links with recording sockets: domains, forwarding,
// routing by type, indications, data requests and what a network error
// does to a link.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MCSProviderFixture.h"
#include "OrluneEventGlobal.h"
#include "OrluneEventMCSSendData.h"
#include "OrluneEventNetworkError.h"
#include "OrluneEventStudentLeave.h"
#include "OrluneLogCapture.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneMessageChannelAdmit.h"
#include "OrluneMessageChannelExpel.h"
#include "OrluneMessageChannelJoinResponse.h"
#include "OrluneMessageCommandConfirm.h"
#include "OrluneMessageControl.h"
#include "OrluneMessageDataContainer.h"
#include "OrluneMessageDeleteListUsers.h"
#include "OrluneMessageDomainDisconnect.h"
#include "OrluneMessageListNodes.h"
#include "OrluneMessageUserIdRequest.h"
#include "OrluneMessageUserIdResponse.h"
#include "OrluneTestTallyGrace.h"

namespace {

using namespace orlune::test;

constexpr std::uint32_t kOtherDomain = 0x1234;
constexpr std::int64_t kStudentNode = 5;
constexpr std::uint16_t kStudentUser = 1002;

// A message whose Save writes the header, writes nothing at all, or fails.
class CTestMessage : public COrluneMessageBase {
public:
    enum class Saving { eHeader, eNothing, eFail };

    explicit CTestMessage(orlune::MessageType type, Saving save = Saving::eHeader)
        : COrluneMessageBase(type, 1), m_eSave(save) {}

    bool Save(COrluneBaseStorage& storage) const override {
        switch (m_eSave) {
            case Saving::eHeader:
                return COrluneMessageBase::Save(storage);
            case Saving::eNothing:
                return true;
            case Saving::eFail:
                return false;
        }
        return false;
    }
    std::string GetMessageName() const override { return "CTestMessage"; }

private:
    Saving m_eSave;
};

TEST_F(MCSProviderTest, SecondDomainWithTheSameIdIsRefusedAndTheFirstStays) {
    auto top = MakeController(true);
    COrluneLogCapture log;
    EXPECT_FALSE(top->CreateDomain(kDomainId));
    std::uint16_t user = 0;
    EXPECT_TRUE(top->AttachUser(kDomainId, user));
    EXPECT_EQ(user, 1002) << "the first domain, with user 1001 in it, is still there";
    EXPECT_EQ(log.Count("ERROR", "COrluneMCSProvider::CreateDomain - domain already exists."), 1u);
}

TEST_F(MCSProviderTest, EveryOperationOnAnUnknownDomainFailsUnderItsOwnName) {
    auto top = MakeController(true);
    auto link = JoinTop(*top, kStudentNode);
    const std::vector<std::uint16_t> users{kStudentUser};
    COrluneMemoryBuffer data;
    struct Case {
        const char* m_pLabel;
        std::function<bool()> m_call;
    };
    std::uint16_t user = 7;
    std::uint16_t channel = 7;
    std::uint32_t address = 7;
    const std::vector<Case> cases = {
        {"DeleteDomain", [&] { return top->DeleteDomain(kOtherDomain); }},
        {"AttachUser", [&] { return top->AttachUser(kOtherDomain, user); }},
        {"AttachUser", [&] { return top->AttachUser(kOtherDomain, kStudentNode); }},
        {"DetachUser", [&] { return top->DetachUser(kOtherDomain, kTopUser); }},
        {"DetachUserIndication", [&] { return top->DetachUserIndication(kOtherDomain, kStudentUser, kStudentNode); }},
        {"SendDataRequest",
         [&] {
             return top->SendDataRequest(kOtherDomain, {0, kStudentUser}, 1, 1001, 1001, data);
         }},
        {"SendDataRequest",
         [&] {
             return top->SendDataRequest(kOtherDomain, {0, kStudentUser}, 1, 1001, 1001,
                                         std::make_shared<COrluneMessageControl>());
         }},
        {"LeaveChannel", [&] { return top->LeaveChannel(kOtherDomain, 1001); }},
        {"ChannelConvene", [&] { return top->ChannelConvene(kOtherDomain, kTopUser, channel); }},
        {"ChannelDisband", [&] { return top->ChannelDisband(kOtherDomain, 0x8000); }},
        {"AdmitUsers", [&] { return top->AdmitUsers(kOtherDomain, kTopUser, 0x8000, users); }},
        {"ExpelUsers", [&] { return top->ExpelUsers(kOtherDomain, kTopUser, 0x8000, users); }},
        {"GetConnectionInfo",
         [&] {
             return top->GetIPAddress(kOtherDomain, {kStudentNode, kNoUser}, address);
         }},
        {"CreateConnection", [&] { return top->CreateConnection(kOtherDomain, 9, NewLink(*top, 9).m_spLink); }},
        {"CloseConnection", [&] { return top->CloseConnection(kOtherDomain, kStudentNode); }},
        {"SendNode", [&] { return top->SendNode(kOtherDomain, kStudentNode); }},
        {"Disconnect",
         [&] {
             return top->Disconnect(kOtherDomain, kStudentUser, std::make_shared<COrluneMessageDomainDisconnect>());
         }},
    };
    for (const auto& c : cases) {
        COrluneLogCapture log;
        EXPECT_FALSE(c.m_call()) << c.m_pLabel;
        const std::string text = std::string("COrluneMCSProvider::") + c.m_pLabel + " - domain doesn't exist.";
        EXPECT_EQ(log.Count("ERROR", text), 1u) << text;
    }
    EXPECT_EQ(user, kNoUser) << "AttachUser gives no user";
    EXPECT_EQ(channel, 7) << "ChannelConvene leaves the id alone";
    EXPECT_EQ(address, 7u) << "GetIPAddress leaves the address alone";
    // Whether a link of a domain that ended is open has a plain answer.
    COrluneLogCapture quiet;
    EXPECT_FALSE(top->IsOpen(kOtherDomain, {0, kStudentUser}));
    EXPECT_EQ(quiet.CountContaining("ERROR", "domain"), 0u);
    EXPECT_EQ(quiet.CountContaining("WARNING", "domain"), 0u);
    EXPECT_EQ(link.Sent().size(), 1u) << "only the domain-connect response went out";
    EXPECT_TRUE(top->IsOpen(kDomainId, {0, kStudentUser}));
}

TEST_F(MCSProviderTest, AttachUserForANodeOnTheTopWarnsAndStillAsks) {
    auto top = MakeController(true);
    auto link = JoinTop(*top, kStudentNode);
    COrluneLogCapture log;
    EXPECT_TRUE(top->AttachUser(kDomainId, kStudentNode));
    EXPECT_EQ(log.Count("WARNING", "COrluneMCSProvider::AttachUser - should not call this for top domain."), 1u);
    const auto sent = link.Sent();
    ASSERT_EQ(sent.size(), 2u);
    const auto request = As<COrluneMessageUserIdRequest>(sent.back());
    ASSERT_TRUE(request);
    EXPECT_EQ(request->m_requestingNode, kStudentNode);
}

TEST_F(MCSProviderTest, DetachUserRemovesTheUserChannelOnlyOnTheTop) {
    auto top = MakeController(true);
    EXPECT_TRUE(top->DetachUser(kDomainId, kTopUser));
    {
        COrluneLogCapture log;
        EXPECT_FALSE(top->DetachUser(kDomainId, kTopUser));
        EXPECT_EQ(log.Count("ERROR", "COrluneMCSProvider::DetachUser - cannot remove user id"), 1u);
    }
    std::uint16_t user = 0;
    EXPECT_TRUE(top->AttachUser(kDomainId, user));
    EXPECT_EQ(user, kTopUser) << "the freed id comes back first";

    auto lower = MakeController(false);
    EXPECT_TRUE(lower->DetachUser(kDomainId, 1002));
    EXPECT_TRUE(lower->DetachUser(kDomainId, 1002));
}

TEST_F(MCSProviderTest, ConveneGivesPrivateChannelsFromTheDynamicRange) {
    auto top = MakeController(true);
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    EXPECT_TRUE(top->ChannelConvene(kDomainId, kTopUser, first));
    EXPECT_TRUE(top->ChannelConvene(kDomainId, kTopUser, second));
    EXPECT_EQ(first, 0x8000);
    EXPECT_EQ(second, 0x8001);
    EXPECT_TRUE(top->ChannelDisband(kDomainId, first));
    COrluneLogCapture log;
    EXPECT_FALSE(top->ChannelDisband(kDomainId, first));
    EXPECT_EQ(log.Count("ERROR", "COrluneMCSProvider::ChannelDisband - cannot disband channel."), 1u);
}

TEST_F(MCSProviderTest, LeavingAChannelThatIsNotThereIsRefused) {
    auto top = MakeController(true);
    std::uint16_t channel = 0;
    ASSERT_TRUE(top->ChannelConvene(kDomainId, kTopUser, channel));
    EXPECT_TRUE(top->LeaveChannel(kDomainId, channel));
    COrluneLogCapture log;
    EXPECT_FALSE(top->LeaveChannel(kDomainId, channel));
    EXPECT_EQ(log.Count("ERROR", "COrluneMCSProvider::LeaveChannel - cannot leave the channel"), 1u);
}

// Each received type reaches its handler: what the owner hears of it.
struct RoutingCase {
    const char* m_pName;
    bool m_bTop;
    std::function<MessagePtr(std::int64_t node, std::uint16_t user)> m_make;
    int m_nIndication;  // 0: none
};

class MCSProviderRoutingTest : public MCSProviderTest, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(MCSProviderRoutingTest, RaisesWhatTheHandlerGives) {
    const RoutingCase& c = GetParam();
    auto controller = MakeController(c.m_bTop);
    TestLink link = c.m_bTop ? JoinTop(*controller, kStudentNode) : JoinLower(*controller);
    const std::int64_t node = link.m_spLink->m_nNodeId;
    std::uint16_t user = link.m_spLink->m_nUserId;
    if (c.m_bTop) {
        // The student has joined its own channel, so its data is taken.
        controller->OnReceivedEvent(link.m_spLink, JoinRequest(node, user, user));
        ASSERT_EQ(link.m_spLink->m_nChannelId, user);
    } else {
        link.m_spLink->m_nUserId = user = kStudentUser;
        link.m_spLink->m_nChannelId = kStudentUser;
    }
    const auto before = m_spSink->Snapshot().size();
    controller->OnReceivedEvent(link.m_spLink, c.m_make(node, user));
    const auto indications = m_spSink->Snapshot();
    if (c.m_nIndication == 0) {
        EXPECT_EQ(indications.size(), before);
        return;
    }
    ASSERT_EQ(indications.size(), before + 1);
    EXPECT_EQ(static_cast<int>(indications.back()->GetMsgType()), c.m_nIndication);
}

MessagePtr Send(std::int64_t node, std::uint16_t user, std::uint16_t channel) {
    COrluneMessageCommandConfirm confirm;
    return Envelope(node, user, channel, confirm);
}

const RoutingCase kRoutingCases[] = {
    {"TopListNodes", true,
     [](std::int64_t node, std::uint16_t) {
         COrluneMessageListNodes list;
         list.m_domain = kDomainId;
         list.m_vecIds.push_back(static_cast<std::uint64_t>(node));
         return OverTheWire(list);
     },
     0},
    {"TopUserIdRequest", true,
     [](std::int64_t node, std::uint16_t) {
         COrluneMessageUserIdRequest request;
         request.m_requestingNode = node;
         return OverTheWire(request);
     },
     0},
    {"TopChannelJoin", true, [](std::int64_t node, std::uint16_t user) { return JoinRequest(node, user, user); }, 0},
    {"TopDeleteListUsers", true,
     [](std::int64_t node, std::uint16_t user) {
         COrluneMessageDeleteListUsers list;
         list.AddUserInfo(user, node);
         return OverTheWire(list);
     },
     orlune::eEventStudentLeave},
    {"TopDomainDisconnect", true,
     [](std::int64_t node, std::uint16_t) {
         COrluneMessageDomainDisconnect disconnect;
         disconnect.m_nCallingNode = node;
         return OverTheWire(disconnect);
     },
     orlune::eDomainDisconnect},
    {"TopChannelSendOnTheTopUser", true, [](std::int64_t node, std::uint16_t user) { return Send(node, user, 1001); },
     orlune::eEventMCSSendData},
    {"TopChannelAdmitIsNotForTheTop", true,
     [](std::int64_t, std::uint16_t user) {
         COrluneMessageChannelAdmit admit;
         admit.m_Channel_id = 0x8000;
         admit.m_vecUserIds = {user};
         return OverTheWire(admit);
     },
     0},
    {"TopBareDataContainerIsNotForTheTop", true,
     [](std::int64_t, std::uint16_t) { return OverTheWire(COrluneMessageDataContainer()); }, 0},
    {"TopGlobalEventIsNobodys", true,
     [](std::int64_t, std::uint16_t) { return std::make_shared<COrluneEventGlobal>(); }, 0},
    {"TopStudentLeaveIsNobodys", true,
     [](std::int64_t, std::uint16_t) { return std::make_shared<COrluneEventStudentLeave>(); }, 0},
    {"TopLocalEventInChannelData", true,
     [](std::int64_t node, std::uint16_t user) {
         return EnvelopeOf(node, user, user, LocalEventFrame(orlune::eEventStudentLeave));
     },
     0},
    {"TopUnlistedType", true,
     [](std::int64_t, std::uint16_t) { return std::make_shared<CTestMessage>(static_cast<orlune::MessageType>(17)); },
     0},
    {"LowerUserIdResponse", false,
     [](std::int64_t node, std::uint16_t user) {
         COrluneMessageUserIdResponse response;
         response.m_requestingNode = node;
         response.m_userId = user;
         return OverTheWire(response);
     },
     orlune::eUserIdResponse},
    {"LowerChannelJoinResponse", false,
     [](std::int64_t node, std::uint16_t user) {
         COrluneMessageChannelJoinResponse response;
         response.m_nNodeId = node;
         response.m_nUserId = user;
         response.m_nChannelId = user;
         return OverTheWire(response);
     },
     orlune::eChannelJoinResponse},
    {"LowerChannelAdmit", false,
     [](std::int64_t, std::uint16_t user) {
         COrluneMessageChannelAdmit admit;
         admit.m_owner_id = kTopUser;
         admit.m_Channel_id = 0x8000;
         admit.m_vecUserIds = {user};
         return OverTheWire(admit);
     },
     orlune::eChannelAdmit},
    {"LowerChannelExpel", false,
     [](std::int64_t, std::uint16_t user) {
         COrluneMessageChannelExpel expel;
         expel.m_Channel_id = 0x8000;
         expel.m_vecUserIds = {user};
         return OverTheWire(expel);
     },
     0},
    {"LowerBareDataContainer", false,
     [](std::int64_t, std::uint16_t) { return OverTheWire(COrluneMessageDataContainer()); }, orlune::eDataContainer},
    {"LowerDomainDisconnect", false,
     [](std::int64_t, std::uint16_t) { return OverTheWire(COrluneMessageDomainDisconnect()); },
     orlune::eDomainDisconnect},
    {"LowerGlobalEventIsNobodys", false,
     [](std::int64_t, std::uint16_t) { return std::make_shared<COrluneEventGlobal>(); }, 0},
    {"LowerLocalEventInChannelData", false,
     [](std::int64_t, std::uint16_t user) {
         return EnvelopeOf(kTopNode, kTopUser, user, LocalEventFrame(orlune::eEventGlobal));
     },
     0},
    {"LowerChannelSendOnItsChannel", false,
     [](std::int64_t, std::uint16_t user) { return Send(kTopNode, kTopUser, user); }, orlune::eEventMCSSendData},
    {"LowerListNodesIsNotForALowerNode", false,
     [](std::int64_t node, std::uint16_t) {
         COrluneMessageListNodes list;
         list.m_vecIds.push_back(static_cast<std::uint64_t>(node));
         return OverTheWire(list);
     },
     0},
};

INSTANTIATE_TEST_SUITE_P(Types, MCSProviderRoutingTest, ::testing::ValuesIn(kRoutingCases),
                         [](const auto& info) { return std::string(info.param.m_pName); });

// Local events are this process's own; one handed up from a link, on
// either side, goes no further.
TEST_F(MCSProviderTest, LocalEventsFromALinkAreDroppedWithAWarning) {
    for (const bool top : {true, false}) {
        auto controller = MakeController(top);
        TestLink link = top ? JoinTop(*controller, kStudentNode) : JoinLower(*controller);
        const std::int64_t node = link.m_spLink->m_nNodeId;
        const std::uint16_t user = link.m_spLink->m_nUserId;
        const MessagePtr events[] = {
            std::make_shared<COrluneEventGlobal>(), std::make_shared<COrluneEventMCSSendData>(),
            std::make_shared<COrluneEventStudentLeave>(), std::make_shared<COrluneEventNetworkError>()};
        for (const MessagePtr& event : events) {
            SCOPED_TRACE(std::string(top ? "top " : "lower node ") + std::to_string(event->GetMsgType()));
            const auto before = m_spSink->Snapshot().size();
            COrluneLogCapture log;
            controller->OnReceivedEvent(link.m_spLink, event);
            EXPECT_EQ(m_spSink->Snapshot().size(), before);
            EXPECT_EQ(log.Count("WARNING", "COrluneMCSProvider::OnReceivedEvent - local event type " +
                                               std::to_string(event->GetMsgType()) + " from node " +
                                               std::to_string(node) + " user " + std::to_string(user) + ", dropped."),
                      1u);
        }
        EXPECT_TRUE(link.m_spLink->IsOpen());
    }
}

TEST_F(MCSProviderTest, UnknownAndUnlistedTypesAreDropped) {
    auto top = MakeController(true);
    auto link = JoinTop(*top, kStudentNode);
    COrluneLogCapture log;
    top->OnReceivedEvent(link.m_spLink, std::make_shared<CTestMessage>(orlune::eUnknownMessage));
    top->OnReceivedEvent(link.m_spLink, std::make_shared<CTestMessage>(static_cast<orlune::MessageType>(17)));
    EXPECT_TRUE(m_spSink->Snapshot().empty());
    EXPECT_EQ(log.Count("ERROR", "COrluneMCSProvider::OnDataReceived - unknown message received."), 1u);
    EXPECT_EQ(log.Records().size(), 1u) << "type 17 leaves no trace";
}

TEST_F(MCSProviderTest, AMessageOnALinkOutsideAnyDomainIsDropped) {
    auto top = MakeController(true);
    auto link = NewLink(*top, kStudentNode);
    COrluneLogCapture log;
    COrluneMessageUserIdRequest request;
    request.m_requestingNode = kStudentNode;
    top->OnReceivedEvent(link.m_spLink, OverTheWire(request));
    EXPECT_TRUE(link.Sent().empty());
    // A class that stopped while its links still carried the members' last
    // words: no fault of either side.
    EXPECT_EQ(log.CountContaining("INFO", "COrluneMCSProvider::OnReceivedEvent - COrluneMessageUserIdRequest of node "),
              1u);
    EXPECT_EQ(log.CountContaining("INFO", " for no running domain, dropped."), 1u);
    EXPECT_EQ(log.CountContaining("WARNING", "domain"), 0u);
    EXPECT_TRUE(top->IsNotAssignedConnection(link.m_spLink)) << "the link waits for its domain connect";
}

TEST_F(MCSProviderTest, DispatchHandsBackWhatTheSinkAnswers) {
    auto top = MakeController(true);
    const auto event = std::make_shared<COrluneEventGlobal>();
    EXPECT_TRUE(top->DispatchIndicationEvent(event));
    m_spSink->SetResult(false);
    EXPECT_FALSE(top->DispatchIndicationEvent(event));
    {
        COrluneLogCapture log;
        EXPECT_FALSE(top->DispatchIndicationEvent(nullptr));
        EXPECT_EQ(log.Count("WARNING", "COrluneMCSProvider::DispatchIndicationEvent - null message."), 1u);
    }
    EXPECT_EQ(m_spSink->Snapshot().size(), 2u);
    m_spSink.reset();
    EXPECT_FALSE(top->DispatchIndicationEvent(event)) << "the sink is gone";
}

TEST_F(MCSProviderTest, TheSinkMaySendFromInsideAnIndication) {
    auto top = MakeController(true);
    auto link = JoinTop(*top, kStudentNode);
    top->OnReceivedEvent(link.m_spLink, JoinRequest(kStudentNode, kStudentUser, kStudentUser));
    std::weak_ptr<COrluneTestNodeController> weakTop = top;
    bool sent = false;
    m_spSink->SetOnIndication([&](const MessagePtr& message) {
        const auto data = As<COrluneEventMCSSendData>(message);
        if (data && As<COrluneMessageCommandConfirm>(data->m_spDataMessage)) {
            sent = weakTop.lock()->SendDataRequest(kDomainId, {0, data->m_nSenderId}, kTopNode, kTopUser,
                                                   data->m_nChannelId, std::make_shared<COrluneMessageControl>());
        }
    });
    top->OnReceivedEvent(link.m_spLink, Send(kStudentNode, kStudentUser, kStudentUser));
    EXPECT_TRUE(sent);
    EXPECT_TRUE(As<COrluneMessageChannelSend>(link.Sent().back()));
}

TEST_F(MCSProviderTest, ADataRequestCarriesTheWholeMessage) {
    auto top = MakeController(true);
    auto link = JoinTop(*top, kStudentNode);
    const auto control = std::make_shared<COrluneMessageControl>();
    control->m_eControlCommand = orlune::eControlRestart;
    ASSERT_TRUE(top->SendDataRequest(kDomainId, {0, kStudentUser}, kTopNode, kTopUser, 0x8000, control));
    const auto send = As<COrluneMessageChannelSend>(link.Sent().back());
    ASSERT_TRUE(send);
    EXPECT_EQ(send->m_nSendingNode, kTopNode);
    EXPECT_EQ(send->m_nSenderId, kTopUser);
    EXPECT_EQ(send->m_nChannelId, 0x8000);
    EXPECT_EQ(send->m_nDomain, kDomainId);
    EXPECT_EQ(send->m_nSegmentation, 0xC0);
    const std::vector<std::uint8_t> payload(send->m_Data.GetData(), send->m_Data.GetData() + send->m_Data.GetLength());
    EXPECT_EQ(payload, FrameOf(*control)) << "header included";
}

TEST_F(MCSProviderTest, ADataRequestWhoseMessageCannotBeCopiedSendsNothing) {
    auto top = MakeController(true);
    auto link = JoinTop(*top, kStudentNode);
    const auto sentBefore = link.Sent().size();
    struct Case {
        MessagePtr m_spMessage;
        const char* m_pLog;
    };
    const Case cases[] = {
        {std::make_shared<CTestMessage>(orlune::eControl, CTestMessage::Saving::eFail),
         "COrluneMCSProvider::SendDataRequest - failed to save message."},
        {nullptr, "COrluneMCSProvider::SendDataRequest - failed to save message."},
        // Saved, but no bytes to copy: an empty ChannelSend is no delivery.
        {std::make_shared<CTestMessage>(orlune::eControl, CTestMessage::Saving::eNothing),
         "COrluneMCSProvider::SendDataRequest - can't copy 0 bytes of the message."},
    };
    for (const auto& c : cases) {
        COrluneLogCapture log;
        EXPECT_FALSE(top->SendDataRequest(kDomainId, {0, kStudentUser}, kTopNode, kTopUser, 1002, c.m_spMessage));
        EXPECT_EQ(log.Count("ERROR", c.m_pLog), 1u) << c.m_pLog;
    }
    EXPECT_EQ(link.Sent().size(), sentBefore);
}

// What a network error of a link does to it, once the owner has heard of it.
struct ErrorCase {
    orlune::NetworkErrorCategory m_eCategory;
    bool m_bAssigned;
    bool m_bDropped;
};

class MCSProviderErrorTest : public MCSProviderTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(MCSProviderErrorTest, FatalErrorsCloseTheLinkAfterTheIndication) {
    const ErrorCase& c = GetParam();
    auto top = MakeController(true);
    TestLink link = c.m_bAssigned ? JoinTop(*top, kStudentNode) : NewLink(*top, kStudentNode);
    bool openAtIndication = false;
    m_spSink->SetOnIndication([&](const MessagePtr&) { openAtIndication = link.m_spLink->IsOpen(); });

    link.m_spLink->OnNetworkError(c.m_eCategory, orlune::eConnectionReset, "test");

    const auto indications = m_spSink->Snapshot();
    ASSERT_EQ(indications.size(), 1u);
    const auto error = As<COrluneEventNetworkError>(indications.front());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->m_eErrorCategory, c.m_eCategory);
    EXPECT_EQ(error->m_nGeneratorUserId, c.m_bAssigned ? kStudentUser : 0);
    EXPECT_TRUE(openAtIndication);
    EXPECT_EQ(link.m_spSocket->CloseCount() > 0, c.m_bDropped);
    EXPECT_FALSE(top->IsNotAssignedConnection(link.m_spLink) && c.m_bDropped);
    if (c.m_bAssigned) {
        COrluneLogCapture quiet;
        EXPECT_EQ(top->IsOpen(kDomainId, {kStudentNode, kNoUser}), !c.m_bDropped);
    } else {
        EXPECT_EQ(top->IsNotAssignedConnection(link.m_spLink), !c.m_bDropped);
    }
}

const ErrorCase kErrorCases[] = {
    {orlune::eSend, true, true},         {orlune::eReceive, true, true},       {orlune::eReceiveCompletion, true, true},
    {orlune::eReceive, false, true},     {orlune::eConnect, false, true},      {orlune::eReceiveTimedOut, true, false},
    {orlune::eSendTimedOut, true, true}, {orlune::eSendTimedOut, false, true}, {orlune::eReceiveTimedOut, false, true},
    {orlune::eClose, true, false},       {orlune::eClose, false, false},
};

INSTANTIATE_TEST_SUITE_P(Categories, MCSProviderErrorTest, ::testing::ValuesIn(kErrorCases), [](const auto& info) {
    return "Category" + std::to_string(info.param.m_eCategory) + (info.param.m_bAssigned ? "Assigned" : "NotAssigned");
});

TEST_F(MCSProviderTest, AnotherLinkOfTheSameNodeSurvivesTheOldOnesError) {
    auto top = MakeController(true);
    auto old = JoinTop(*top, kStudentNode);
    auto renewed = JoinTop(*top, kStudentNode);
    EXPECT_EQ(renewed.m_spLink->m_nUserId, kStudentUser);
    old.m_spLink->OnNetworkError(orlune::eReceive, orlune::eConnectionReset, "late");
    EXPECT_TRUE(top->IsOpen(kDomainId, {kStudentNode, kNoUser}));
    EXPECT_EQ(renewed.m_spSocket->CloseCount(), 0u);
}

TEST_F(MCSProviderTest, PoppingALinkThatIsNotListedChangesNothing) {
    auto top = MakeController(true);
    auto listed = NewLink(*top, 1);
    auto other = JoinTop(*top, 2);
    EXPECT_TRUE(top->PopNotAssignConnection(other.m_spLink));
    EXPECT_EQ(top->GetNotAssignedCount(), 1u);
    EXPECT_TRUE(top->PopNotAssignConnection(listed.m_spLink));
    EXPECT_EQ(top->GetNotAssignedCount(), 0u);
}

TEST_F(MCSProviderTest, DeletingTheDomainClosesItsLinks) {
    auto top = MakeController(true);
    auto link = JoinTop(*top, kStudentNode);
    EXPECT_TRUE(top->DeleteDomain(kDomainId));
    EXPECT_GT(link.m_spSocket->CloseCount(), 0u);
    COrluneLogCapture log;
    EXPECT_FALSE(top->DeleteDomain(kDomainId));
    EXPECT_EQ(log.Count("ERROR", "COrluneMCSProvider::DeleteDomain - domain doesn't exist."), 1u);
}

// The tally as its owner makes it, with its grace of five seconds.
TEST(MCSProviderUnjoined, ALinkKeepsItsPlaceForItsFirstFiveSeconds) {
    OrluneExpectAGraceOfFiveSeconds(COrluneMCSProvider::MakeUnjoinedTally());
}

}  // namespace
