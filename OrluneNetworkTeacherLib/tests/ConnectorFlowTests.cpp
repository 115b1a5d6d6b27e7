// The classroom connector with students on loopback: connection states,
// feature commands from start to stop as the students see them on their
// links, what reaches the controller, dismissal and departures.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ConnectorFixture.h"
#include "OrluneMCSIndicationEvents.h"
#include "OrluneMCSNodeController.h"
#include "OrluneEventMCSSendData.h"
#include "OrluneEventNetworkError.h"
#include "OrluneEventStudentLeave.h"
#include "OrluneMessageBlankScreenImage.h"
#include "OrluneMessageChannelAdmit.h"
#include "OrluneMessageChannelExpel.h"
#include "OrluneMessageChannelJoinResponse.h"
#include "OrluneMessageChannelSend.h"
#include "OrluneMessageCommandConfirm.h"
#include "OrluneMessageControl.h"
#include "OrluneMessageDataContainer.h"
#include "OrluneMessageDomainConnectResponse.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageStudentData.h"
#include "OrluneTestUdp.h"

namespace connector_test {
namespace {

using Users = COrluneTeacherClassConnectorManager::Users;

std::vector<std::uint16_t> StatesOf(const Messages& messages) {
    std::vector<std::uint16_t> states;
    for (const auto& message : messages) {
        if (const auto state = As<COrluneEventConnectionState>(message)) {
            states.push_back(static_cast<std::uint16_t>(state->nState));
        }
    }
    return states;
}

// The student's link from the first admit on, reduced to the channel
// messages of a command's life: admit, join response, channel data, expel.
std::vector<int> CommandWire(const CScriptedStudent& student) {
    std::vector<int> types;
    bool started = false;
    for (const auto& message : student.Wire().Snapshot()) {
        const int type = static_cast<int>(message->GetMsgType());
        started = started || type == orlune::eChannelAdmit;
        if (started && (type == orlune::eChannelAdmit || type == orlune::eChannelJoinResponse ||
                        type == orlune::eChannelSend || type == orlune::eChannelExpel)) {
            types.push_back(type);
        }
    }
    return types;
}

MessagePtr Make(orlune::MessageType type) {
    return COrluneMessageFactory::CreateMessage(type);
}

using ConnectorConnection = ConnectorFixture;

TEST_F(ConnectorConnection, ConnectAndDisconnectReportTheirStates) {
    ASSERT_TRUE(Connect());
    EXPECT_NE(m_spConnector->GetNodeId(), 0);
    // A second Connect keeps the domain and reports Connected again.
    const std::int64_t node = m_spConnector->GetNodeId();
    EXPECT_TRUE(m_spConnector->Connect());
    EXPECT_EQ(m_spConnector->GetNodeId(), node);
    // Reports are handed up on the calling thread: they are there now.
    EXPECT_TRUE(m_spConnector->Disconnect(true));
    EXPECT_EQ(m_spConnector->GetNodeId(), 0);
    EXPECT_TRUE(m_spConnector->Disconnect(false));
    EXPECT_TRUE(m_spConnector->Disconnect(false));
    EXPECT_EQ(StatesOf(m_spController->m_log.Snapshot()),
              (std::vector<std::uint16_t>{orlune::eConnected, orlune::eConnected, orlune::eDisconnected,
                                          orlune::eDisconnected}));
}

TEST_F(ConnectorConnection, ConnectFailsWithoutProviderOrPort) {
    COrluneTestTcpPeer occupant;
    m_spData->m_nConnectorPort = occupant.Port();
    EXPECT_FALSE(m_spConnector->Connect());
    EXPECT_EQ(m_spConnector->GetNodeId(), 0);

    auto orphan = std::make_shared<COrluneTeacherClassConnectorManager>(std::make_shared<CTeacherData>());
    auto controller = std::make_shared<CRecordingController>();
    orphan->Advise(controller);
    auto gone = std::make_shared<COrluneTeacherClassConnectorManager>(std::shared_ptr<ITeacherDataRequest>());
    gone->Advise(m_spController);
    EXPECT_FALSE(gone->Connect());
    EXPECT_TRUE(m_spController->m_log.Snapshot().empty());
}

// HandleMessage is called here without the connector's mutex: nothing else
// runs while no student is connected.
TEST_F(ConnectorConnection, RoutingOfMessagesAndEvents) {
    ASSERT_TRUE(Connect());
    const std::size_t before = m_spController->m_log.Snapshot().size();
    EXPECT_TRUE(m_spConnector->HandleMessage(nullptr));
    // A confirmation is the connector's own business: false, nothing up.
    EXPECT_FALSE(m_spConnector->HandleMessage(Make(orlune::eCommandConfirm)));
    EXPECT_EQ(m_spController->m_log.Snapshot().size(), before);
    const auto demoStop = Make(orlune::eDemoStop);
    EXPECT_TRUE(m_spConnector->HandleMessage(demoStop));
    ASSERT_EQ(m_spController->m_log.Snapshot().size(), before + 1);
    EXPECT_EQ(m_spController->m_log.Snapshot().back(), demoStop);

    // Channel data: nothing without a message; a data container stamped
    // with its sender.
    auto empty = std::make_shared<COrluneEventMCSSendData>();
    empty->m_nSenderId = 1002;
    EXPECT_TRUE(m_spConnector->OnIndicationEvent(empty));
    EXPECT_EQ(m_spController->m_log.Snapshot().size(), before + 1);
    auto data = std::make_shared<COrluneEventMCSSendData>();
    data->m_nSenderId = 1002;
    auto container = std::make_shared<COrluneMessageDataContainer>();
    data->SetDataMessage(container);
    EXPECT_TRUE(m_spConnector->OnIndicationEvent(data));
    ASSERT_EQ(m_spController->m_log.Snapshot().size(), before + 2);
    EXPECT_EQ(m_spController->m_log.Snapshot().back(), container);
    EXPECT_EQ(container->GetMCSId(), 1002);
    EXPECT_FALSE(m_spConnector->OnIndicationEvent(nullptr));
    EXPECT_FALSE(m_spConnector->OnGlobalEventReceived(nullptr));
}

TEST(ConnectorCodes, DismissReasonsMapToDisconnectCodes) {
    struct Case {
        std::uint32_t reason;
        std::uint32_t code;
    };
    for (const Case& c : {Case{0, 0xC065006C}, Case{1, 0xC065007F}, Case{2, 0xC065007B}, Case{3, 0xC065006C},
                          Case{4, 0xC065007E}, Case{5, 0xC065006C}, Case{0xFFFFFFFF, 0xC065006C}}) {
        EXPECT_EQ(static_cast<std::uint32_t>(COrluneTeacherClassConnectorManager::GetDismissCode(
                      static_cast<orlune::DismissReason>(c.reason))),
                  c.code)
            << "reason " << c.reason;
    }
}

using ConnectorStudents = ConnectorFixture;

TEST_F(ConnectorStudents, IdentityCarriesTheLinksUserIdNotTheClaimedOne) {
    ASSERT_TRUE(Connect());
    CScriptedStudent::Options liar;
    liar.m_nClaimedId = 1500;
    ASSERT_TRUE(AddStudents(1, liar));
    ASSERT_TRUE(m_spController->m_log.WaitFor([](const Messages& messages) {
        return std::any_of(messages.begin(), messages.end(), As<COrluneMessageStudentData>);
    }));
    for (const auto& message : m_spController->m_log.Snapshot()) {
        if (const auto identity = As<COrluneMessageStudentData>(message)) {
            EXPECT_EQ(identity->m_nMCSId, Student(0).User());
            EXPECT_EQ(identity->m_nMCSId, 1002);
        }
    }
}

struct FeatureCase {
    orlune::FeatureType type;
    orlune::MessageType command;
    orlune::MessageType stop;
};

class ConnectorFeatureFlow : public ConnectorFixture, public ::testing::WithParamInterface<FeatureCase> {};

TEST_P(ConnectorFeatureFlow, StartAndStopAsTheStudentsSeeThem) {
    const FeatureCase feature = GetParam();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AddStudents(2));
    const Users users = MakeUsers(UserIds(0, 2));
    ASSERT_TRUE(m_spConnector->StartCommand(feature.type, users, Make(feature.command)));
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(Student(i).Indications().WaitFor(
            [&](const Messages&) { return Student(i).CommandsOn(kFirstChannel).size() == 1; }));
        EXPECT_EQ(Student(i).CommandsOn(kFirstChannel).front()->GetMsgType(), feature.command);
        EXPECT_EQ(Student(i).AdmitsNamingMe(), (std::vector<std::vector<std::uint16_t>>{{1002, 1003}}));
    }
    ASSERT_TRUE(m_spConnector->StopCommand(feature.type, users));
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(Student(i).Wire().WaitFor([](const Messages& wire) {
            return std::any_of(wire.begin(), wire.end(), As<COrluneMessageChannelExpel>);
        }));
        const Messages commands = Student(i).CommandsOn(kFirstChannel);
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_EQ(commands.back()->GetMsgType(), feature.stop);
        EXPECT_EQ(CommandWire(Student(i)),
                  (std::vector<int>{orlune::eChannelAdmit, orlune::eChannelJoinResponse, orlune::eChannelSend,
                                    orlune::eChannelSend, orlune::eChannelExpel}));
    }
    // The channel was disbanded: the next command gets the same id again.
    ASSERT_TRUE(m_spConnector->StartCommand(feature.type, MakeUsers({1002}), Make(feature.command)));
    ASSERT_TRUE(Student(0).Indications().WaitFor(
        [&](const Messages&) { return Student(0).CommandsOn(kFirstChannel).size() == 3; }));
    // Confirmations stay with the connector, and channel data is handed up
    // unwrapped.
    EXPECT_EQ(m_spController->m_log.Count(orlune::eCommandConfirm), 0u);
    EXPECT_EQ(m_spController->m_log.Count(orlune::eEventMCSSendData), 0u);
    EXPECT_EQ(m_spController->m_log.Count(orlune::eStudentData), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Features, ConnectorFeatureFlow,
    ::testing::Values(FeatureCase{orlune::eFeatureBlankScreen, orlune::eBlankScreenImage, orlune::eBlankScreenStop},
                      FeatureCase{orlune::eFeatureBlockWeb, orlune::eWebFilterStart, orlune::eWebFilterStop},
                      FeatureCase{orlune::eFeatureLiveView, orlune::eLiveViewStart, orlune::eLiveViewStop}));

TEST_F(ConnectorStudents, AStudentAddedToARunningFeatureCostsOnlyItsOwnAdmission) {
    constexpr std::size_t kClass = 30;
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AddStudents(kClass + 1));
    ASSERT_TRUE(m_spConnector->StartCommand(orlune::eFeatureBlankScreen, MakeUsers(UserIds(0, kClass)),
                                            Make(orlune::eBlankScreenImage)));
    for (std::size_t i = 0; i < kClass; ++i) {
        ASSERT_TRUE(Student(i).Indications().WaitFor(
            [&](const Messages&) { return Student(i).CommandsOn(kFirstChannel).size() == 1; }));
    }
    ASSERT_TRUE(m_spConnector->StartCommand(orlune::eFeatureBlankScreen, MakeUsers(UserIds(0, kClass + 1)),
                                            Make(orlune::eBlankScreenImage)));
    CScriptedStudent& late = Student(kClass);
    ASSERT_TRUE(
        late.Indications().WaitFor([&](const Messages&) { return late.CommandsOn(kFirstChannel).size() == 1; }));
    EXPECT_EQ(late.AdmitsNamingMe(), (std::vector<std::vector<std::uint16_t>>{{late.User()}}));
    // Data sent to everybody afterwards comes after anything a re-join
    // would have brought.
    ASSERT_TRUE(
        m_spConnector->SendData(MakeUsers(UserIds(0, kClass + 1)), std::make_shared<COrluneMessageDataContainer>()));
    for (std::size_t i = 0; i < kClass; ++i) {
        CScriptedStudent& student = Student(i);
        ASSERT_TRUE(student.Indications().WaitFor(
            [&](const Messages&) { return student.CommandsOn(student.User()).size() == 1; }));
        EXPECT_EQ(student.AdmitsNamingMe().size(), 1u) << "student " << i;
        EXPECT_EQ(student.JoinsOf(kFirstChannel), 1u) << "student " << i;
        EXPECT_EQ(student.CommandsOn(kFirstChannel).size(), 1u) << "student " << i;
    }
}

TEST_F(ConnectorStudents, AControlCommandReachesOnlyTheStudentsOfItsOwnStart) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AddStudents(2));
    auto shutdown = std::make_shared<COrluneMessageControl>();
    shutdown->m_eControlCommand = orlune::eControlShutDown;
    ASSERT_TRUE(m_spConnector->StartCommand(orlune::eFeatureControl, MakeUsers({Student(0).User()}), shutdown));
    ASSERT_TRUE(Student(0).Indications().WaitFor(
        [&](const Messages&) { return Student(0).CommandsOn(kFirstChannel).size() == 1; }));
    auto restart = std::make_shared<COrluneMessageControl>();
    restart->m_eControlCommand = orlune::eControlRestart;
    ASSERT_TRUE(m_spConnector->StartCommand(orlune::eFeatureControl, MakeUsers({Student(1).User()}), restart));
    ASSERT_TRUE(Student(1).Indications().WaitFor(
        [&](const Messages&) { return !Student(1).CommandsOn(kFirstChannel).empty(); }));
    EXPECT_EQ(As<COrluneMessageControl>(Student(1).CommandsOn(kFirstChannel).front())->m_eControlCommand,
              orlune::eControlRestart);
    // A marker on A's own channel comes after anything else meant for it.
    ASSERT_TRUE(
        m_spConnector->SendData(MakeUsers({Student(0).User()}), std::make_shared<COrluneMessageDataContainer>()));
    ASSERT_TRUE(Student(0).Indications().WaitFor(
        [&](const Messages&) { return Student(0).CommandsOn(Student(0).User()).size() == 1; }));
    const Messages commands = Student(0).CommandsOn(kFirstChannel);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(As<COrluneMessageControl>(commands.front())->m_eControlCommand, orlune::eControlShutDown);
    EXPECT_TRUE(m_spConnector->StopCommand(orlune::eFeatureControl, MakeUsers({Student(1).User()})));
}

TEST_F(ConnectorStudents, DismissalSendsTheCodeOfEachReason) {
    struct Case {
        orlune::DismissReason reason;
        std::uint32_t code;
    };
    const std::vector<Case> cases{{orlune::eDismissGeneric, 0xC065006C},
                                  {orlune::eDismissPermanent, 0xC065007F},
                                  {orlune::eDismissReserved, 0xC065007B},
                                  {orlune::eDismissTemporary, 0xC065007E},
                                  {static_cast<orlune::DismissReason>(5), 0xC065006C}};
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AddStudents(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_TRUE(m_spConnector->Dismiss(Student(i).User(), cases[i].reason));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(Student(i).Wire().WaitFor([&](const Messages&) { return Student(i).DisconnectReason() != 0; }));
        EXPECT_EQ(Student(i).DisconnectReason(), cases[i].code) << "reason " << cases[i].reason;
    }
}

TEST_F(ConnectorStudents, DismissWithoutADomainFails) {
    EXPECT_FALSE(m_spConnector->Dismiss(1002, orlune::eDismissGeneric));
    EXPECT_FALSE(m_spConnector->SendData(MakeUsers({1002}), Make(orlune::eDataContainer)));
    EXPECT_FALSE(
        m_spConnector->StartCommand(orlune::eFeatureBlankScreen, MakeUsers({1002}), Make(orlune::eBlankScreenImage)));
    EXPECT_FALSE(m_spConnector->StartCommand(orlune::eFeatureDemo, MakeUsers({1002}), Make(orlune::eDemoStart)));
}

TEST_F(ConnectorStudents, SendDataReachesTheOthersWhenOneHasNoLink) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AddStudents(2));
    EXPECT_TRUE(m_spConnector->SendData({}, Make(orlune::eDataContainer)));
    EXPECT_FALSE(m_spConnector->SendData(MakeUsers({1002, 1777, 1003}), Make(orlune::eDataContainer)));
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(Student(i).Indications().WaitFor(
            [&](const Messages&) { return Student(i).CommandsOn(Student(i).User()).size() == 1; }));
    }
}

TEST_F(ConnectorStudents, AStudentThatLeavesLeavesItsCommandsSilently) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AddStudents(3));
    const Users pair = MakeUsers({Student(0).User(), Student(1).User()});
    ASSERT_TRUE(m_spConnector->StartCommand(orlune::eFeatureBlankScreen, pair, Make(orlune::eBlankScreenImage)));
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(Student(i).Indications().WaitFor(
            [&](const Messages&) { return Student(i).CommandsOn(kFirstChannel).size() == 1; }));
    }
    ASSERT_TRUE(Student(0).Leave(0xC065006C));
    ASSERT_TRUE(m_spController->m_log.WaitFor([](const Messages& messages) {
        return std::any_of(messages.begin(), messages.end(), As<COrluneEventStudentLeave>);
    }));
    // The stop names both; only B is still in the command, so nothing fails.
    EXPECT_TRUE(m_spConnector->StopCommand(orlune::eFeatureBlankScreen, pair));
    ASSERT_TRUE(Student(1).Indications().WaitFor(
        [&](const Messages&) { return Student(1).CommandsOn(kFirstChannel).size() == 2; }));

    // A command that its last student leaves is forgotten with its channel.
    ASSERT_TRUE(m_spConnector->StartCommand(orlune::eFeatureBlockWeb, MakeUsers({Student(1).User()}),
                                            Make(orlune::eWebFilterStart)));
    ASSERT_TRUE(Student(1).Indications().WaitFor(
        [&](const Messages&) { return Student(1).CommandsOn(kFirstChannel).size() == 3; }));
    ASSERT_TRUE(m_spConnector->Dismiss(Student(1).User(), orlune::eDismissGeneric));
    ASSERT_TRUE(m_spConnector->StartCommand(orlune::eFeatureLiveView, MakeUsers({Student(2).User()}),
                                            Make(orlune::eLiveViewStart)));
    ASSERT_TRUE(Student(2).Indications().WaitFor(
        [&](const Messages&) { return Student(2).CommandsOn(kFirstChannel).size() == 1; }));
}

TEST_F(ConnectorStudents, ADismissedStudentThatStaysIsClosedAfterTheGrace) {
    auto limits = COrluneTeacherClassConnectorManager::DefaultLimits();
    limits.m_dismissGrace = std::chrono::milliseconds(100);
    MakeConnector(limits);
    ASSERT_TRUE(Connect());
    CScriptedStudent::Options stubborn;
    stubborn.m_bLeaveOnDisconnect = false;
    ASSERT_TRUE(AddStudents(1, stubborn));
    ASSERT_TRUE(m_spConnector->Dismiss(Student(0).User(), orlune::eDismissTemporary));
    // Its link breaks from the teacher's side: the student's layer reports it.
    ASSERT_TRUE(Student(0).Indications().WaitFor([](const Messages& indications) {
        return std::any_of(indications.begin(), indications.end(), As<COrluneEventNetworkError>);
    }));
    EXPECT_EQ(Student(0).DisconnectReason(), 0xC065007Eu);
}

TEST_F(ConnectorStudents, DisconnectLetsTheLastDismissalsOut) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AddStudents(6));
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(m_spConnector->Dismiss(Student(i).User(), orlune::eDismissGeneric));
    }
    EXPECT_TRUE(m_spConnector->Disconnect(false));
    for (std::size_t i = 0; i < 6; ++i) {
        ASSERT_TRUE(Student(i).Wire().WaitFor([&](const Messages&) { return Student(i).DisconnectReason() != 0; }))
            << "student " << i;
        EXPECT_EQ(Student(i).DisconnectReason(), 0xC065006Cu);
    }
}

// A node of the classroom's domain on its own link from 127.0.0.1, that
// joins and says nothing more.
class CSilentNode {
public:
    ~CSilentNode() {
        m_spNode->DeleteDomain(kDomain);
        m_spNode->Uninitialize();
    }
    // True once the domain answered the join; false when the link failed
    // first, or nothing came in time.
    bool Join(std::uint16_t port) {
        return m_spNode->Initialize(0, 10) && m_spNode->CreateDomain(kDomain) &&
               m_spNode->ConnectProvider(kDomain, OrluneLoopbackIp(), port, 10) &&
               m_spSink->m_log.WaitFor([](const Messages& messages) {
                   return std::any_of(messages.begin(), messages.end(), [](const MessagePtr& message) {
                       return As<COrluneMessageDomainConnectResponse>(message) || As<COrluneEventNetworkError>(message);
                   });
               }) &&
               m_spSink->m_log.Count(orlune::eDomainConnectResponse) != 0;
    }
    // Whether the link failed (the top closed it) within the wait.
    bool WaitClosed() {
        return m_spSink->m_log.WaitFor([](const Messages& messages) {
            return std::any_of(messages.begin(), messages.end(), As<COrluneEventNetworkError>);
        });
    }

private:
    class CSink : public IOrluneMCSIndicationEvents {
    public:
        bool OnIndicationEvent(const MessagePtr& message) override {
            m_log.Add(message);
            return true;
        }
        CMessageLog m_log;
    };
    static constexpr std::uint32_t kDomain = COrluneTeacherClassConnectorManager::kDomainId;
    std::shared_ptr<CSink> m_spSink = std::make_shared<CSink>();
    std::shared_ptr<COrluneMCSNodeController> m_spNode = std::make_shared<COrluneMCSNodeController>(m_spSink, false);
};

// A node that joins the classroom's domain and never sends a student's
// identity is closed once the identity deadline has passed; a student that
// sent its identity, and joined before it, stays.
TEST_F(ConnectorStudents, ANodeThatNeverSaysWhoItIsIsClosedAStudentStays) {
    // Far beyond what a student's identity takes over loopback.
    auto limits = COrluneTeacherClassConnectorManager::DefaultLimits();
    limits.m_identityDeadline = std::chrono::milliseconds(1000);
    MakeConnector(limits);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AddStudents(1));
    // A node of the domain that says nothing more: joined, then closed.
    const auto silentNodeIsClosed = [&] {
        CSilentNode silent;
        return silent.Join(m_spData->m_nConnectorPort) && silent.WaitClosed();
    };
    EXPECT_TRUE(silentNodeIsClosed());
    // Once a second one, joined only now, is closed too, whatever the
    // student's own deadline did is long done.
    EXPECT_TRUE(silentNodeIsClosed());
    const Messages indications = Student(0).Indications().Snapshot();
    EXPECT_FALSE(std::any_of(indications.begin(), indications.end(), As<COrluneEventNetworkError>));
    EXPECT_EQ(Student(0).DisconnectReason(), 0u);
}

// Channel data is not an identity: a student that sends other data in its
// place is closed at the deadline like a silent node; the one that said who
// it is stays.
TEST_F(ConnectorStudents, OnlyAStudentsIdentityKeepsItsLinkPastTheDeadline) {
    auto limits = COrluneTeacherClassConnectorManager::DefaultLimits();
    limits.m_identityDeadline = std::chrono::milliseconds(1000);
    MakeConnector(limits);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AddStudents(1));
    CScriptedStudent::Options anonymous;
    anonymous.m_bIdentify = false;
    ASSERT_TRUE(AddStudents(1, anonymous));
    EXPECT_TRUE(Student(1).Indications().WaitFor([](const Messages& indications) {
        return std::any_of(indications.begin(), indications.end(), As<COrluneEventNetworkError>);
    }));
    const Messages indications = Student(0).Indications().Snapshot();
    EXPECT_FALSE(std::any_of(indications.begin(), indications.end(), As<COrluneEventNetworkError>));
}

// A student's computer may be slow to say who it is after joining (a loaded
// terminal server, a slow start), but a node that has not within half a
// minute never will.
TEST_F(ConnectorStudents, TheIdentityDeadlineIsThirtySeconds) {
    EXPECT_EQ(m_spConnector->GetIdentityDeadline(), std::chrono::seconds(30));
}

// Computers behind one address (a NAT) share it: the classroom takes 64
// members from one address, and closes the 65th unanswered.
TEST_F(ConnectorStudents, SixtyFourMembersShareAnAddressTheNextIsClosed) {
    constexpr std::size_t kShared = 64;
    ASSERT_TRUE(Connect());
    std::vector<std::unique_ptr<CSilentNode>> members;
    for (std::size_t i = 0; i < kShared; ++i) {
        members.push_back(std::make_unique<CSilentNode>());
        ASSERT_TRUE(members.back()->Join(m_spData->m_nConnectorPort)) << "member " << i + 1;
    }
    CSilentNode beyond;
    EXPECT_FALSE(beyond.Join(m_spData->m_nConnectorPort));
    EXPECT_TRUE(beyond.WaitClosed());
}

}  // namespace
}  // namespace connector_test
