// The channels-and-data half of the domain: private channels, admission,
// joins, expulsion and the channel data path with its acceptance test.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MCSDomainFixture.h"
#include "OrluneEventGlobal.h"
#include "OrluneEventMCSSendData.h"
#include "OrluneLogCapture.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneMessageChannelAdmit.h"
#include "OrluneMessageChannelExpel.h"
#include "OrluneMessageChannelJoinRequest.h"
#include "OrluneMessageChannelJoinResponse.h"
#include "OrluneMessageCommandConfirm.h"
#include "OrluneMessageDataContainer.h"
#include "OrluneMessageDemoStop.h"
#include "OrluneMessageStudentData.h"

namespace {

using namespace orlune::test;

constexpr std::uint16_t kPrivate = 0x8000;

// Admit and expel carry the same fields.
template <class T>
MessagePtr ChannelUsers(std::uint16_t channel, const std::vector<std::uint16_t>& users) {
    T message;
    message.m_Domain = kDomainId;
    message.m_owner_id = kTopUser;
    message.m_Channel_id = channel;
    message.m_vecUserIds = users;
    return OverTheWire(message);
}

MessagePtr ChannelAdmit(std::uint16_t channel, const std::vector<std::uint16_t>& users) {
    return ChannelUsers<COrluneMessageChannelAdmit>(channel, users);
}

MessagePtr ChannelExpel(std::uint16_t channel, const std::vector<std::uint16_t>& users) {
    return ChannelUsers<COrluneMessageChannelExpel>(channel, users);
}

MessagePtr JoinResponse(std::uint16_t channel) {
    COrluneMessageChannelJoinResponse response;
    response.m_nDomain = kDomainId;
    response.m_nChannelId = channel;
    return OverTheWire(response);
}

COrluneMessageCommandConfirm Confirm() {
    COrluneMessageCommandConfirm confirm;
    confirm.m_nCommandId = 16;
    return confirm;
}

COrluneMemoryBuffer BufferOf(const COrluneMessageBase& message) {
    const std::vector<std::uint8_t> bytes = FrameOf(message);
    COrluneMemoryBuffer buffer;
    buffer.WriteBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return buffer;
}

class MCSDomainChannels : public MCSDomainTest {
protected:
    // Channel data the link sends for itself, as a student's connector does.
    MessagePtr OwnData(const TestLink& link, std::uint16_t channel) {
        return Envelope(link.m_spLink->m_nNodeId, link.m_spLink->m_nUserId, channel, Confirm());
    }

    // The data message of an accepted ChannelSend; empty when it was dropped.
    std::shared_ptr<COrluneEventMCSSendData> Receive(const TestLink& link, const MessagePtr& send) {
        MessagePtr indication;
        EXPECT_TRUE(Handle(&COrluneMCSDomain::OnChannelSend, link, send, indication));
        return As<COrluneEventMCSSendData>(indication);
    }
};

TEST_F(MCSDomainChannels, PrivateChannelsTakeTheLowestFreeIdFrom0x8000) {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    EXPECT_TRUE(m_domain.DoChannelConvene(kTopUser, first));
    EXPECT_TRUE(m_domain.DoChannelConvene(kTopUser, second));
    EXPECT_EQ(first, 0x8000);
    EXPECT_EQ(second, 0x8001);

    COrluneLogCapture log;
    EXPECT_TRUE(m_domain.DoChannelDisband(first));
    EXPECT_FALSE(m_domain.DoChannelDisband(first));
    EXPECT_EQ(log.Count("ERROR", "COrluneMCSDomain::DoChannelDisband failed. Cannot remove channel with id 32768"), 1u);
    std::uint16_t again = 0;
    EXPECT_TRUE(m_domain.DoChannelConvene(kTopUser, again));
    EXPECT_EQ(again, 0x8000);
}

TEST_F(MCSDomainChannels, AdmissionAndExpulsionGoToEveryLink) {
    const TestLink a = Student(10);
    const TestLink b = Student(20);
    std::uint16_t channel = 0;
    ASSERT_TRUE(m_domain.DoChannelConvene(kTopUser, channel));
    ASSERT_EQ(channel, kPrivate);
    EXPECT_TRUE(m_domain.DoAdmitUsers(kTopUser, kPrivate, {1003}));
    EXPECT_TRUE(m_domain.DoExpelUsers(kTopUser, kPrivate, {1003}));
    EXPECT_TRUE(m_domain.DoAdmitUsers(kTopUser, kPrivate, {}));

    for (const TestLink* link : {&a, &b}) {
        const auto sent = link->Sent();
        ASSERT_EQ(sent.size(), 3u);
        const auto admit = As<COrluneMessageChannelAdmit>(sent[0]);
        const auto expel = As<COrluneMessageChannelExpel>(sent[1]);
        const auto empty = As<COrluneMessageChannelAdmit>(sent[2]);
        ASSERT_TRUE(admit && expel && empty);
        for (const auto* message : {static_cast<COrluneChannelUsersMessage*>(admit.get()),
                                    static_cast<COrluneChannelUsersMessage*>(expel.get())}) {
            EXPECT_EQ(message->m_Domain, kDomainId);
            EXPECT_EQ(message->m_owner_id, kTopUser);
            EXPECT_EQ(message->m_Channel_id, kPrivate);
            EXPECT_EQ(message->m_reason, 0);
            EXPECT_EQ(message->m_vecUserIds, std::vector<std::uint16_t>{1003});
        }
        EXPECT_TRUE(empty->m_vecUserIds.empty());
    }
    // The top records nothing by announcing: the listed user is not
    // admitted until it joins.
    EXPECT_TRUE(m_domain.DoAdmitUsers(kTopUser, kPrivate, {1004}));
    const TestLink listed = JoinedStudent(30);
    ASSERT_EQ(listed.m_spLink->m_nUserId, 1004);
    EXPECT_FALSE(Receive(listed, OwnData(listed, kPrivate)));
}

TEST_F(MCSDomainChannels, AnAdmissionThatCannotReachALinkStillReachesTheOthers) {
    const TestLink a = Student(10);
    const TestLink b = Student(20);
    a.m_spSocket->SetOpen(false);
    COrluneLogCapture log;
    EXPECT_TRUE(m_domain.DoAdmitUsers(kTopUser, kPrivate, {1002, 1003}));
    EXPECT_TRUE(m_domain.DoExpelUsers(kTopUser, kPrivate, {1002, 1003}));
    EXPECT_EQ(log.Count("WARNING", "COrluneMCSDomain::DoAdmitUsers - can't admit user 1002"), 1u);
    EXPECT_EQ(log.Count("WARNING", "COrluneMCSDomain::DoExpelUsers - can't expel user 1002"), 1u);
    EXPECT_EQ(b.Sent().size(), 2u);

    COrluneMCSDomain empty(kDomainId);
    EXPECT_TRUE(empty.DoAdmitUsers(kTopUser, kPrivate, {1002}));
}

TEST_F(MCSDomainChannels, AnAdmissionListingTheNodesUserTwiceYieldsOneJoinRequest) {
    const TestLink link = Lower(5, 1002);
    const MessagePtr admit = ChannelAdmit(kPrivate, {1002, 1003, 1002});
    MessagePtr indication;
    EXPECT_TRUE(Handle(&COrluneMCSDomain::OnChannelAdmit, link, admit, indication));
    EXPECT_EQ(indication, admit);

    const auto join = link.SentOnly<COrluneMessageChannelJoinRequest>();
    ASSERT_TRUE(join);
    EXPECT_EQ(join->m_nChannelId, kPrivate);
    EXPECT_EQ(join->m_nNodeId, 5);
    EXPECT_EQ(join->m_nUserId, 1002);
    EXPECT_EQ(join->m_nDomain, kDomainId);
}

TEST_F(MCSDomainChannels, ALowerNodeRecordsEveryAdmissionButTakesDataOnlyForItsOwnUser) {
    const TestLink link = Lower(5, 1002);
    link.m_spLink->m_nChannelId = 1002;
    const struct {
        const char* m_szCase;
        std::uint16_t m_nChannel;
        std::vector<std::uint16_t> m_vecUsers;
        bool m_bJoins;
        bool m_bTakesData;
    } cases[] = {
        {"own user listed", 0x8000, {1003, 1002}, true, true},
        {"only another node's user", 0x8001, {1003}, false, false},
        {"nobody listed", 0x8002, {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szCase);
        const std::size_t sentBefore = link.Sent().size();
        const MessagePtr admit = ChannelAdmit(c.m_nChannel, c.m_vecUsers);
        MessagePtr indication;
        EXPECT_TRUE(Handle(&COrluneMCSDomain::OnChannelAdmit, link, admit, indication));
        EXPECT_EQ(indication, admit);
        EXPECT_EQ(link.Sent().size(), sentBefore + (c.m_bJoins ? 1 : 0));
        const auto data = Receive(link, Envelope(kTopNode, kTopUser, c.m_nChannel, Confirm()));
        EXPECT_EQ(static_cast<bool>(data), c.m_bTakesData);
    }
}

TEST_F(MCSDomainChannels, TheTopRecordsAJoinAndAnswersIt) {
    const TestLink a = Student(10);
    std::uint16_t channel = 0;
    ASSERT_TRUE(m_domain.DoChannelConvene(kTopUser, channel));
    ASSERT_TRUE(m_domain.DoAdmitUsers(kTopUser, channel, {1002}));
    ASSERT_TRUE(a.SentOnly<COrluneMessageChannelAdmit>());

    MessagePtr indication;
    EXPECT_TRUE(Handle(&COrluneMCSDomain::OnChannelJoinRequest, a, JoinRequest(10, 1002, 1002), indication));
    EXPECT_FALSE(indication);
    EXPECT_EQ(a.m_spLink->m_nChannelId, 1002);
    EXPECT_FALSE(Receive(a, OwnData(a, channel)));

    EXPECT_TRUE(Handle(&COrluneMCSDomain::OnChannelJoinRequest, a, JoinRequest(10, 1002, channel), indication));
    // A private join admits the user and leaves the link's channel.
    EXPECT_EQ(a.m_spLink->m_nChannelId, 1002);
    EXPECT_TRUE(Receive(a, OwnData(a, channel)));

    // After the admission, the two responses.
    const auto sent = a.Sent();
    ASSERT_EQ(sent.size(), 3u);
    const std::uint16_t channels[] = {1002, channel};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto response = As<COrluneMessageChannelJoinResponse>(sent[i + 1]);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->m_nDomain, kDomainId);
        EXPECT_EQ(response->m_nNodeId, 10);
        EXPECT_EQ(response->m_nUserId, 1002);
        EXPECT_EQ(response->m_nChannelId, channels[i]);
        EXPECT_EQ(response->m_nResult, 0);
        EXPECT_EQ(response->m_nOwnerId, 0);
    }
}

TEST_F(MCSDomainChannels, AJoinForAnotherStudentIsRefusedAtTheTop) {
    const TestLink a = JoinedStudent(10);
    const TestLink b = JoinedStudent(20);
    std::uint16_t channel = 0;
    ASSERT_TRUE(m_domain.DoChannelConvene(kTopUser, channel));
    const std::size_t sentBefore = a.Sent().size();

    const struct {
        const char* m_szCase;
        std::int64_t m_nNode;
        std::uint16_t m_nUser;
        std::uint16_t m_nChannel;
    } cases[] = {
        {"B's node and user into the private channel", 20, 1003, channel},
        {"B's user on A's node", 10, 1003, channel},
        {"B's node on A's user, to move B's link channel", 20, 1002, 1001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szCase);
        COrluneLogCapture log;
        MessagePtr indication;
        EXPECT_FALSE(Handle(&COrluneMCSDomain::OnChannelJoinRequest, a, JoinRequest(c.m_nNode, c.m_nUser, c.m_nChannel),
                            indication));
        EXPECT_EQ(log.CountContaining("WARNING", "COrluneMCSDomain::OnChannelJoinRequest - node "), 1u);
    }
    EXPECT_EQ(a.Sent().size(), sentBefore);
    EXPECT_EQ(b.m_spLink->m_nChannelId, 1003);
    EXPECT_FALSE(Receive(b, OwnData(b, channel)));
}

// Which channels a student's user may join at the top. Student A (node 10,
// user 1002) has joined its own channel, student B (1003) too, and the
// teacher (1001) has convened one private channel; each case then asks to
// join for A.
struct TopJoinCase {
    const char* m_pName;
    // Prepares the domain and gives the channel A asks to join.
    std::function<std::uint16_t(COrluneMCSDomain& domain, std::uint16_t convened)> m_fnSetUp;
    bool m_bAccepted;
    // A's link channel afterwards.
    std::uint16_t m_nLinkChannel;
    // Data on a private channel is taken exactly when the join was.
    bool m_bPrivate = false;
};

class MCSTopJoins : public MCSDomainChannels, public ::testing::WithParamInterface<TopJoinCase> {};

TEST_P(MCSTopJoins, OnlyTheUsersOwnStaticAndAdmittedChannels) {
    const TopJoinCase& c = GetParam();
    std::uint16_t topUser = 0;
    ASSERT_TRUE(m_domain.CreateUserId(topUser));
    ASSERT_EQ(topUser, kTopUser);
    const TestLink a = JoinedStudent(10);
    const TestLink b = JoinedStudent(20);
    std::uint16_t convened = 0;
    ASSERT_TRUE(m_domain.DoChannelConvene(kTopUser, convened));
    const std::uint16_t channel = c.m_fnSetUp(m_domain, convened);
    const std::size_t sentBefore = a.Sent().size();

    COrluneLogCapture log;
    MessagePtr indication;
    EXPECT_TRUE(Handle(&COrluneMCSDomain::OnChannelJoinRequest, a, JoinRequest(10, 1002, channel), indication));
    EXPECT_FALSE(indication);
    const auto sent = a.Sent();
    ASSERT_EQ(sent.size(), sentBefore + 1);
    const auto response = As<COrluneMessageChannelJoinResponse>(sent.back());
    ASSERT_TRUE(response);
    EXPECT_EQ(response->m_nChannelId, channel);
    EXPECT_EQ(response->m_nUserId, 1002);
    EXPECT_EQ(response->m_nNodeId, 10);
    EXPECT_EQ(response->m_nResult, c.m_bAccepted ? 0 : COrluneMCSDomain::kJoinRefused);
    EXPECT_EQ(
        log.Count("WARNING", "COrluneMCSDomain::OnChannelJoinRequest - user 1002 of node 10 may not join channel " +
                                 std::to_string(channel) + ", refused."),
        c.m_bAccepted ? 0u : 1u);
    EXPECT_EQ(a.m_spLink->m_nChannelId, c.m_nLinkChannel);
    EXPECT_EQ(b.m_spLink->m_nChannelId, 1003);
    if (c.m_bPrivate) {
        EXPECT_EQ(static_cast<bool>(Receive(a, OwnData(a, channel))), c.m_bAccepted);
    }
}

const TopJoinCase kTopJoinCases[] = {
    {"OwnUserIdChannel", [](COrluneMCSDomain&, std::uint16_t) -> std::uint16_t { return 1002; }, true, 1002},
    {"StaticChannel", [](COrluneMCSDomain&, std::uint16_t) -> std::uint16_t { return 7; }, true, 7},
    {"AnotherStudentsUserIdChannel", [](COrluneMCSDomain&, std::uint16_t) -> std::uint16_t { return 1003; }, false,
     1002},
    {"TheTeachersUserIdChannel", [](COrluneMCSDomain&, std::uint16_t) -> std::uint16_t { return kTopUser; }, false,
     1002},
    {"ChannelZero", [](COrluneMCSDomain&, std::uint16_t) -> std::uint16_t { return 0; }, false, 1002},
    {"PrivateNotAdmitted", [](COrluneMCSDomain&, std::uint16_t convened) { return convened; }, false, 1002, true},
    {"PrivateAdmittedToAnotherStudent",
     [](COrluneMCSDomain& domain, std::uint16_t convened) {
         EXPECT_TRUE(domain.DoAdmitUsers(kTopUser, convened, {1003}));
         return convened;
     },
     false, 1002, true},
    {"PrivateAdmitted",
     [](COrluneMCSDomain& domain, std::uint16_t convened) {
         EXPECT_TRUE(domain.DoAdmitUsers(kTopUser, convened, {1003, 1002, 1004}));
         return convened;
     },
     true, 1002, true},
    {"PrivateAdmittedByAnEarlierStart",
     [](COrluneMCSDomain& domain, std::uint16_t convened) {
         EXPECT_TRUE(domain.DoAdmitUsers(kTopUser, convened, {1002}));
         EXPECT_TRUE(domain.DoAdmitUsers(kTopUser, convened, {1003}));
         return convened;
     },
     true, 1002, true},
    {"PrivateAdmittedThenExpelled",
     [](COrluneMCSDomain& domain, std::uint16_t convened) {
         EXPECT_TRUE(domain.DoAdmitUsers(kTopUser, convened, {1002, 1003}));
         EXPECT_TRUE(domain.DoExpelUsers(kTopUser, convened, {1002}));
         return convened;
     },
     false, 1002, true},
    {"PrivateExpelledThenAdmittedAgain",
     [](COrluneMCSDomain& domain, std::uint16_t convened) {
         EXPECT_TRUE(domain.DoAdmitUsers(kTopUser, convened, {1002}));
         EXPECT_TRUE(domain.DoExpelUsers(kTopUser, convened, {1002}));
         EXPECT_TRUE(domain.DoAdmitUsers(kTopUser, convened, {1002}));
         return convened;
     },
     true, 1002, true},
    {"PrivateAdmittedThenDisbanded",
     [](COrluneMCSDomain& domain, std::uint16_t convened) {
         EXPECT_TRUE(domain.DoAdmitUsers(kTopUser, convened, {1002}));
         EXPECT_TRUE(domain.DoChannelDisband(convened));
         return convened;
     },
     false, 1002, true},
    {"PrivateNeverConvened", [](COrluneMCSDomain&, std::uint16_t) -> std::uint16_t { return 0x8005; }, false, 1002,
     true},
    {"PrivateAdmittedWithoutConvene",
     [](COrluneMCSDomain& domain, std::uint16_t) -> std::uint16_t {
         EXPECT_TRUE(domain.DoAdmitUsers(kTopUser, 0x8005, {1002}));
         return 0x8005;
     },
     true, 1002, true},
    {"AssignedChannel",
     [](COrluneMCSDomain& domain, std::uint16_t) {
         std::uint16_t assigned = 0;
         EXPECT_TRUE(domain.CreateAssignedChannel(assigned));
         EXPECT_TRUE(domain.DoAdmitUsers(kTopUser, assigned, {1002}));
         return assigned;
     },
     false, 1002},
    {"LastId", [](COrluneMCSDomain&, std::uint16_t) -> std::uint16_t { return 0xFFFF; }, false, 1002, true},
};

INSTANTIATE_TEST_SUITE_P(Channels, MCSTopJoins, ::testing::ValuesIn(kTopJoinCases),
                         [](const auto& info) { return std::string(info.param.m_pName); });

TEST_F(MCSDomainChannels, TheFirstJoinResponseSetsTheLowerLinksChannel) {
    const TestLink link = Lower(5, 1002);
    for (const std::uint16_t channel : {std::uint16_t{1002}, kPrivate}) {
        const MessagePtr response = JoinResponse(channel);
        MessagePtr indication;
        EXPECT_TRUE(Handle(&COrluneMCSDomain::OnChannelJoinResponse, link, response, indication));
        EXPECT_EQ(indication, response);
        EXPECT_EQ(link.m_spLink->m_nChannelId, 1002);
    }
}

TEST_F(MCSDomainChannels, ExpulsionAtALowerNodeErasesTheChannelWithItsLastUser) {
    const TestLink link = Lower(5, 1002);
    link.m_spLink->m_nChannelId = 1002;
    MessagePtr indication;
    ASSERT_TRUE(Handle(&COrluneMCSDomain::OnChannelAdmit, link, ChannelAdmit(kPrivate, {1002, 1003}), indication));

    EXPECT_TRUE(Handle(&COrluneMCSDomain::OnChannelExpel, link, ChannelExpel(kPrivate, {1003}), indication));
    EXPECT_FALSE(indication);
    EXPECT_TRUE(Receive(link, Envelope(kTopNode, kTopUser, kPrivate, Confirm())));
    EXPECT_TRUE(Handle(&COrluneMCSDomain::OnChannelExpel, link, ChannelExpel(kPrivate, {}), indication));
    EXPECT_TRUE(Handle(&COrluneMCSDomain::OnChannelExpel, link, ChannelExpel(kPrivate, {1002}), indication));
    EXPECT_FALSE(Receive(link, Envelope(kTopNode, kTopUser, kPrivate, Confirm())));

    COrluneLogCapture log;
    EXPECT_FALSE(Handle(&COrluneMCSDomain::OnChannelExpel, link, ChannelExpel(kPrivate, {1002}), indication));
    EXPECT_EQ(log.Count("ERROR", "COrluneMCSChannelManager::ChannelExpel failed. Channel 32768 not found"), 1u);
}

// What the top takes from a student, step by step through one command's
// private channel.
TEST_F(MCSDomainChannels, TheTopsAcceptanceOfChannelData) {
    std::uint16_t topUser = 0;
    ASSERT_TRUE(m_domain.CreateUserId(topUser));
    ASSERT_EQ(topUser, kTopUser);
    const TestLink a = JoinedStudent(10);
    const TestLink b = JoinedStudent(20);
    const TestLink notJoined = Student(30);
    std::uint16_t channel = 0;
    ASSERT_TRUE(m_domain.DoChannelConvene(kTopUser, channel));
    ASSERT_EQ(b.m_spLink->m_nUserId, 1003);

    MessagePtr ignored;
    const struct {
        const char* m_szStep;
        std::function<void()> m_fnBefore;
        const TestLink* m_pLink;
        std::uint16_t m_nChannel;
        bool m_bAccepted;
    } steps[] = {
        {"a link that has not joined", [] {}, &notJoined, kTopUser, false},
        {"own user-id channel", [] {}, &a, 1002, true},
        {"the teacher's user-id channel", [] {}, &a, kTopUser, true},
        {"another student's user-id channel", [] {}, &a, 1003, false},
        {"a private channel not joined", [] {}, &a, channel, false},
        {"the private channel once admitted and joined",
         [&] {
             EXPECT_TRUE(m_domain.DoAdmitUsers(kTopUser, channel, {1002}));
             EXPECT_TRUE(Handle(&COrluneMCSDomain::OnChannelJoinRequest, a, JoinRequest(10, 1002, channel), ignored));
         },
         &a, channel, true},
        {"another student still not joined", [] {}, &b, channel, false},
        {"after the expulsion", [&] { EXPECT_TRUE(m_domain.DoExpelUsers(kTopUser, channel, {1002})); }, &a, channel,
         true},
        {"after the disband", [&] { EXPECT_TRUE(m_domain.DoChannelDisband(channel)); }, &a, channel, false},
    };
    COrluneLogCapture log;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.m_szStep);
        step.m_fnBefore();
        const TestLink& link = *step.m_pLink;
        const auto event = Receive(link, OwnData(link, step.m_nChannel));
        ASSERT_EQ(static_cast<bool>(event), step.m_bAccepted);
        if (!event) {
            continue;
        }
        EXPECT_EQ(event->m_nSendingNode, link.m_spLink->m_nNodeId);
        EXPECT_EQ(event->m_nSenderId, link.m_spLink->m_nUserId);
        EXPECT_EQ(event->m_nChannelId, step.m_nChannel);
        EXPECT_EQ(event->m_nDomain, kDomainId);
        EXPECT_EQ(event->m_nPriority, 0);
        EXPECT_EQ(event->m_nSegmentation, 0xC0);
        // The confirmation learns who sent it, and on which channel, from
        // the envelope.
        const auto confirm = As<COrluneMessageCommandConfirm>(event->m_spDataMessage);
        ASSERT_TRUE(confirm);
        EXPECT_EQ(confirm->m_nCommandId, 16u);
        EXPECT_EQ(confirm->m_nSendingNode, link.m_spLink->m_nNodeId);
        EXPECT_EQ(confirm->m_nSenderId, link.m_spLink->m_nUserId);
        EXPECT_EQ(confirm->m_nChannelId, step.m_nChannel);
    }
    // Data that is not taken is dropped without a word.
    for (const auto& record : log.Records()) {
        EXPECT_TRUE(record.strSeverity != "WARNING" && record.strSeverity != "ERROR") << record.strText;
    }
}

TEST_F(MCSDomainChannels, DataSentInAnotherStudentsNameIsRefusedAtTheTop) {
    const TestLink a = JoinedStudent(10);
    const TestLink b = JoinedStudent(20);
    const struct {
        const char* m_szCase;
        std::int64_t m_nNode;
        std::uint16_t m_nSender;
    } cases[] = {
        {"B's user id", 10, 1003},
        {"B's node id", 20, 1002},
        {"the teacher's ids", kTopNode, kTopUser},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szCase);
        COrluneLogCapture log;
        MessagePtr indication;
        EXPECT_FALSE(
            Handle(&COrluneMCSDomain::OnChannelSend, a, Envelope(c.m_nNode, c.m_nSender, 1002, Confirm()), indication));
        EXPECT_FALSE(indication);
        EXPECT_EQ(log.Count("WARNING", "COrluneMCSDomain::OnChannelSend - node " + std::to_string(c.m_nNode) +
                                           " user " + std::to_string(c.m_nSender) +
                                           " are not the connection's node 10 user 1002, dropped."),
                  1u);
    }
    EXPECT_EQ(b.m_spLink->m_nUserId, 1003);
    EXPECT_TRUE(b.m_spLink->IsOpen());
}

TEST_F(MCSDomainChannels, ALowerNodeTakesTheTopsSenderAsReceived) {
    const TestLink link = Lower(5, 1002);
    link.m_spLink->m_nChannelId = 1002;
    const auto event = Receive(link, Envelope(kTopNode, kTopUser, 1002, Confirm()));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->m_nSendingNode, kTopNode);
    EXPECT_EQ(event->m_nSenderId, kTopUser);
}

TEST_F(MCSDomainChannels, TheRebuiltMessageLearnsThePeerAddressOfTheLink) {
    std::uint16_t topUser = 0;
    ASSERT_TRUE(m_domain.CreateUserId(topUser));
    const TestLink a = JoinedStudent(10);
    COrluneMessageStudentData report;
    report.m_strUsername = u"Ada";
    report.m_nIPAddress = 0x01020304;
    const auto event = Receive(a, Envelope(10, 1002, kTopUser, report));
    ASSERT_TRUE(event);
    const auto data = As<COrluneMessageStudentData>(event->m_spDataMessage);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->m_strUsername, u"Ada");
    EXPECT_EQ(data->m_nIPAddress, PeerIp(10));
}

TEST_F(MCSDomainChannels, DataThatDoesNotRebuildIsDroppedWithoutAWord) {
    const TestLink a = JoinedStudent(10);
    COrluneLogCapture log(orlune::eWarning);
    const auto send = [&](const std::vector<std::uint8_t>& payload) {
        COrluneMessageChannelSend envelope;
        envelope.m_nSendingNode = 10;
        envelope.m_nSenderId = 1002;
        envelope.m_nChannelId = 1002;
        if (!payload.empty()) {
            envelope.m_Data.WriteBytes(payload.data(), static_cast<std::uint32_t>(payload.size()));
        }
        return OverTheWire(envelope);
    };
    std::vector<std::uint8_t> truncated = FrameOf(Confirm());
    truncated.pop_back();
    EXPECT_FALSE(Receive(a, send({})));
    EXPECT_FALSE(Receive(a, send({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})));
    EXPECT_FALSE(Receive(a, send(truncated)));
}

TEST_F(MCSDomainChannels, ChannelDataGoesAsOneChannelSendToTheAddressedLinkOnly) {
    const TestLink a = Student(10);
    const TestLink b = Student(20);
    const COrluneMemoryBuffer data = BufferOf(Confirm());
    EXPECT_TRUE(m_domain.SendDataRequest({0, 1003}, kTopNode, kTopUser, kPrivate, data));
    EXPECT_TRUE(m_domain.SendDataRequest({10, 1003}, kTopNode, kTopUser, 1002, data));

    const auto toB = b.SentOnly<COrluneMessageChannelSend>();
    const auto toA = a.SentOnly<COrluneMessageChannelSend>();
    ASSERT_TRUE(toA && toB);
    EXPECT_EQ(toB->m_nChannelId, kPrivate);
    EXPECT_EQ(toA->m_nChannelId, 1002);
    for (const auto& send : {toA, toB}) {
        EXPECT_EQ(send->m_nSendingNode, kTopNode);
        EXPECT_EQ(send->m_nDomain, kDomainId);
        EXPECT_EQ(send->m_nSenderId, kTopUser);
        EXPECT_EQ(send->m_nPriority, 0);
        EXPECT_EQ(send->m_nSegmentation, 0xC0);
        ASSERT_EQ(send->m_Data.GetLength(), data.GetLength());
        EXPECT_EQ(std::vector<std::uint8_t>(send->m_Data.GetData(), send->m_Data.GetData() + data.GetLength()),
                  FrameOf(Confirm()));
    }

    COrluneLogCapture log;
    EXPECT_FALSE(m_domain.SendDataRequest({0, 1500}, kTopNode, kTopUser, 1500, data));
    EXPECT_EQ(log.Count("ERROR", "COrluneMCSConnectionManager::Send - invalid connection."), 1u);
    a.m_spSocket->SetOpen(false);
    EXPECT_FALSE(m_domain.SendDataRequest({10, kNoUser}, kTopNode, kTopUser, 1002, data));
}

// The top's bytes, decoded at a lower node, come out as the message the
// top's connector handed over.
TEST_F(MCSDomainChannels, DataFromTheTopArrivesAtTheLowerNode) {
    const TestLink toStudent = Student(10);
    COrluneMessageDemoStop stop;
    ASSERT_TRUE(m_domain.SendDataRequest({10, kNoUser}, kTopNode, kTopUser, kPrivate, BufferOf(stop)));
    ASSERT_TRUE(m_domain.SendDataRequest({10, kNoUser}, kTopNode, kTopUser, kPrivate, COrluneMemoryBuffer()));
    const auto frames = toStudent.m_spSocket->SentFrames();
    ASSERT_EQ(frames.size(), 2u);

    COrluneMCSDomain studentSide(kDomainId);
    auto socket = std::make_shared<COrluneTestRecordingSocket>(PeerIp(1), LocalIp(1));
    auto link = std::make_shared<COrluneMCSConnection>(m_spEvents, socket, false);
    ASSERT_TRUE(studentSide.CreateConnection(10, link, false));
    link->m_nUserId = 1002;
    link->m_nChannelId = 1002;
    MessagePtr indication;
    ASSERT_TRUE(studentSide.OnChannelAdmit(link, ChannelAdmit(kPrivate, {1002}), indication));

    const auto received = [&](const std::vector<std::uint8_t>& frame) {
        MessagePtr event;
        EXPECT_TRUE(studentSide.OnChannelSend(
            link, COrluneMessageFactory::CreateMessage(frame, static_cast<std::uint32_t>(frame.size())), event));
        return As<COrluneEventMCSSendData>(event);
    };
    const auto event = received(frames[0]);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->m_nSenderId, kTopUser);
    const auto demoStop = As<COrluneMessageDemoStop>(event->m_spDataMessage);
    ASSERT_TRUE(demoStop);
    EXPECT_EQ(demoStop->m_nChannelId, kPrivate);
    // An empty payload still travels, and is dropped on arrival.
    EXPECT_EQ(As<COrluneMessageChannelSend>(
                  COrluneMessageFactory::CreateMessage(frames[1], static_cast<std::uint32_t>(frames[1].size())))
                  ->m_Data.GetLength(),
              0u);
    EXPECT_FALSE(received(frames[1]));
}

TEST_F(MCSDomainChannels, BareContainersOnlyReachALowerNodeAndGlobalEventsNoNode) {
    const TestLink top = Student(10);
    const TestLink lower = MakeLink(false, 20);
    const MessagePtr container = OverTheWire(COrluneMessageDataContainer());
    const MessagePtr global = std::make_shared<COrluneEventGlobal>();

    COrluneLogCapture log;
    MessagePtr indication;
    EXPECT_FALSE(Handle(&COrluneMCSDomain::OnDataContainer, top, container, indication));
    EXPECT_FALSE(indication);
    EXPECT_EQ(log.Count("WARNING",
                        "COrluneMCSDomain::OnDataContainer - message type 92 is not taken by a top provider, "
                        "dropped."),
              1u);
    EXPECT_TRUE(Handle(&COrluneMCSDomain::OnDataContainer, lower, container, indication));
    EXPECT_EQ(indication, container);
    // A global event is this process's own: from a peer it is nobody's.
    COrluneLogCapture globalLog;
    for (const TestLink* link : {&top, &lower}) {
        EXPECT_FALSE(Handle(&COrluneMCSDomain::OnEventGlobal, *link, global, indication));
        EXPECT_FALSE(indication);
    }
    EXPECT_EQ(
        globalLog.CountContaining("WARNING", "COrluneMCSDomain::OnEventGlobal - message type 200 is not taken by a "),
        2u);
}

// Local events travel in no channel data: a peer that wraps one is refused
// on either side, and the data after it still arrives.
TEST_F(MCSDomainChannels, LocalEventsInChannelDataAreDroppedOnBothSides) {
    const TestLink top = JoinedStudent(10);
    const TestLink lower = Lower(5, 1002);
    lower.m_spLink->m_nChannelId = 1002;
    const struct {
        const char* m_szSide;
        const TestLink* m_pLink;
        std::int64_t m_nNode;
        std::uint16_t m_nSender;
    } sides[] = {
        {"top", &top, 10, 1002},
        {"lower node", &lower, kTopNode, kTopUser},
    };
    for (const auto& side : sides) {
        for (const std::uint16_t type : {200, 203, 205, 206, 211}) {
            SCOPED_TRACE(std::string(side.m_szSide) + " type " + std::to_string(type));
            COrluneLogCapture log;
            MessagePtr indication;
            EXPECT_FALSE(Handle(&COrluneMCSDomain::OnChannelSend, *side.m_pLink,
                                EnvelopeOf(side.m_nNode, side.m_nSender, 1002, LocalEventFrame(type)), indication));
            EXPECT_FALSE(indication);
            EXPECT_EQ(log.CountContaining("WARNING", "COrluneMCSDomain::OnChannelSend - local event type " +
                                                         std::to_string(type) + " in channel data from node "),
                      1u);
            EXPECT_TRUE(Receive(*side.m_pLink, Envelope(side.m_nNode, side.m_nSender, 1002, Confirm())));
        }
    }
}

}  // namespace
