// The student's classroom connector against a scripted teacher on loopback:
// joining, leaving, dismissal, routing and confirmations, network errors,
// thumbnails and remote control.

#include <arpa/inet.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <gtest/gtest.h>

#include "MessageTestSupport.h"
#include "OrluneEventGlobal.h"
#include "OrluneEventNetworkError.h"
#include "OrluneEventStudentDismissed.h"
#include "OrluneEventStudentLeave.h"
#include "OrluneLogCapture.h"
#include "OrluneMessageBlankScreenText.h"
#include "OrluneMessageChannelJoinResponse.h"
#include "OrluneMessageControl.h"
#include "OrluneMessageDomainDisconnect.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageFrameRequest.h"
#include "OrluneMessageFrameSend.h"
#include "OrluneMessageLiveViewStart.h"
#include "OrluneMessageLiveViewStop.h"
#include "OrluneMessageLockKeyboard.h"
#include "OrluneMessageRemoteControlActivate.h"
#include "OrluneMessageRemoteControlHookCommand.h"
#include "OrluneMessageRemoteControlStart.h"
#include "OrluneMessageRemoteControlStop.h"
#include "OrluneMessageUserIdResponse.h"
#include "OrluneNetworkErrorSource.h"
#include "OrluneTestGate.h"
#include "OrluneTestUdp.h"
#include "StudentConnectorFixture.h"

namespace orlune::test {

using namespace std::chrono_literals;

void StudentConnectorTest::SendMarker(std::uint16_t student) {
    ++m_nMarkers;
    EXPECT_TRUE(Send(student, student, std::make_shared<COrluneMessageLockKeyboard>()));
}

bool StudentConnectorTest::WaitForMarker() {
    return m_spController->WaitForType(orlune::eLockKeyboard, m_nMarkers);
}

namespace {

std::shared_ptr<COrluneEventNetworkError> MCSError(orlune::NetworkErrorCategory category, orlune::ErrorCode code) {
    auto error = std::make_shared<COrluneEventNetworkError>();
    error->m_eErrorSource = orlune::eMCSConnection;
    error->m_eErrorCategory = category;
    error->m_nErrorCode = code;
    error->m_strErrorDescription = "injected";
    return error;
}

// Whether a local TCP socket to the port is in one of the states (the
// kernel's table of this network namespace, states as it writes them).
bool HasSocketTo(std::uint16_t port, std::initializer_list<std::string_view> states) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        const auto colon = remote.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const unsigned long remotePort = std::stoul(remote.substr(colon + 1), nullptr, 16);
        if (remotePort == port && std::find(states.begin(), states.end(), state) != states.end()) {
            return true;
        }
    }
    return false;
}

// 01 established, 08 close wait: the other side closed, this one not yet.
bool HasOpenSocketTo(std::uint16_t port) {
    return HasSocketTo(port, {"01", "08"});
}

// Open, half closed, or still connecting (02, its first packet unanswered).
bool HasAnySocketTo(std::uint16_t port) {
    return HasSocketTo(port, {"01", "02", "08"});
}

// A teacher whose system takes no new connection: its listener's queue of
// connections waiting to be accepted is full (one waits there that it never
// takes), so the system leaves a student's connect unanswered and retries
// it for minutes, as an overloaded teacher's machine does.
class CFullListener {
public:
    CFullListener() : m_listener(m_io), m_waiting(m_io) {
        const boost::asio::ip::tcp::endpoint loopback(boost::asio::ip::address_v4::loopback(), 0);
        m_listener.open(loopback.protocol());
        m_listener.bind(loopback);
        m_listener.listen(0);
        m_waiting.connect(m_listener.local_endpoint());
    }
    std::uint16_t Port() const { return m_listener.local_endpoint().port(); }
    // True once the waiting connection is in the queue.
    bool WaitFull() {
        pollfd ready{m_listener.native_handle(), POLLIN, 0};
        return ::poll(&ready, 1, 60000) == 1;
    }

private:
    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_listener;
    boost::asio::ip::tcp::socket m_waiting;
};

// Whether the connector has handed its controller the end of the connection.
bool SaysDisconnected(const Messages& messages) {
    return std::any_of(messages.begin(), messages.end(), [](const MessagePtr& message) {
        auto state = Cast<COrluneEventConnectionState>(message);
        return state && state->nState == orlune::eDisconnected;
    });
}

void ExpectNoWarningOrError(COrluneLogCapture& capture) {
    for (const auto& record : capture.Records()) {
        EXPECT_NE(record.strSeverity, "ERROR") << record.strText;
        EXPECT_NE(record.strSeverity, "WARNING") << record.strText;
    }
}

std::vector<std::uint8_t> Bytes(const COrluneMessageBase& message) {
    return orlune::test::SaveToBytes(message);
}

std::vector<std::uint8_t> HookBytes(std::uint32_t scanCode) {
    COrluneMessageRemoteControlHookCommand hook;
    hook.m_eCommandType = COrluneMessageRemoteControlHookCommand::eKeyboardCommand;
    hook.m_nKeyScanCode = scanCode;
    return Bytes(hook);
}

// ---------------------------------------------------------------- joining and leaving

TEST_F(StudentConnectorTest, JoinReportsTheIdentityAndThenConnected) {
    const std::uint16_t user = Join();
    ASSERT_NE(user, 0);
    std::uint16_t channel = 0;
    const auto identity = Identity(m_spTeacherSink->Snapshot(), &channel);
    ASSERT_TRUE(identity);
    EXPECT_EQ(channel, kTeacherUser);
    EXPECT_EQ(identity->m_strUsername, u"Ada Lovelace");
    EXPECT_EQ(identity->m_strNickname, u"Ada Lovelace");  // no nickname: the user name
    EXPECT_EQ(identity->m_strClassroomName, u"Physics");
    EXPECT_EQ(identity->m_nMCSId, user);
    EXPECT_EQ(identity->m_strMachineName, u"machine");
    EXPECT_EQ(identity->m_strMachineId, "MACHINE-ID");
    EXPECT_EQ(identity->m_strOSName, u"Debian");
    EXPECT_EQ(identity->m_strAppVersion, "1.0.7");
    EXPECT_EQ(identity->m_nAppBuild, 7u);
    EXPECT_EQ(identity->m_nMACAddress, 0u);  // the loopback interface has none
    EXPECT_EQ(m_spController->States(), std::vector<std::uint32_t>{orlune::eConnected});
    EXPECT_EQ(m_spConnector->m_ConnectionState.Get(), orlune::eConnected);
    EXPECT_TRUE(m_spConnector->IsProtocolInitialized());
    // The first thumbnail, tagged with the student's id.
    ASSERT_TRUE(m_spThumbnailSink->WaitFor([](const Messages& m) { return CountOf(m, orlune::eFrameSend) > 0; }));
    for (const auto& message : m_spThumbnailSink->Snapshot()) {
        if (auto thumbnail = Cast<COrluneMessageFrameSend>(message)) {
            EXPECT_EQ(thumbnail->m_nMCSId, user);
        }
    }
}

TEST_F(StudentConnectorTest, NicknameTravelsWhenThereIsOne) {
    m_spData->m_strNickname = u"Ada";
    Join();
    const auto identity = Identity(m_spTeacherSink->Snapshot());
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->m_strNickname, u"Ada");
}

TEST_F(StudentConnectorTest, ASecondJoinIsRefusedUnlessDisconnected) {
    Join();
    EXPECT_FALSE(m_spConnector->ConnectClassroom(htonl(INADDR_LOOPBACK), u"Other"));
    EXPECT_EQ(m_spConnector->m_ConnectionState.Get(), orlune::eConnected);
}

TEST_F(StudentConnectorTest, LeaveDetachesDisconnectsAndReportsDisconnected) {
    const std::uint16_t user = Join();
    ASSERT_TRUE(m_spConnector->DisconnectClassroom());
    ASSERT_TRUE(m_spController->WaitFor([](const Messages&) { return true; }));
    ASSERT_TRUE(m_spTeacherSink->WaitForCount(orlune::eDomainDisconnect, 1));
    ASSERT_TRUE(m_spTeacherSink->WaitForCount(orlune::eEventStudentLeave, 1));
    const auto indications = m_spTeacherSink->Snapshot();
    for (const auto& message : indications) {
        if (auto left = Cast<COrluneMessageDomainDisconnect>(message)) {
            EXPECT_EQ(static_cast<std::uint32_t>(left->m_nReason), 0xC065006Cu);
        }
        if (auto leave = Cast<COrluneEventStudentLeave>(message)) {
            EXPECT_EQ(leave->m_userId, user);
        }
    }
    ASSERT_TRUE(
        m_spController->WaitFor([](const Messages& m) { return CountOf(m, orlune::eEventConnectionState) >= 2; }));
    EXPECT_EQ(m_spController->States(), (std::vector<std::uint32_t>{orlune::eConnected, orlune::eDisconnected}));
    EXPECT_EQ(m_spConnector->m_ConnectionState.Get(), orlune::eDisconnected);
    EXPECT_FALSE(m_spConnector->IsProtocolInitialized());
    EXPECT_TRUE(m_spConnector->DisconnectClassroom());  // nothing to leave

    // The connector serves the next classroom with a new node.
    const std::uint16_t again = Join();
    EXPECT_NE(again, 0);
    EXPECT_EQ(m_spController->States(),
              (std::vector<std::uint32_t>{orlune::eConnected, orlune::eDisconnected, orlune::eConnected}));
}

TEST_F(StudentConnectorTest, DismissalIsDecodedAndReportedBeforeDisconnected) {
    struct Case {
        std::uint32_t code;
        std::uint32_t reason;
    };
    const Case cases[] = {{0xC0650078, 3}, {0xC065007B, 2}, {0xC065007E, 4}, {0xC065007F, 0}, {0xC065006C, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code));
        EXPECT_EQ(static_cast<std::uint32_t>(COrluneStudentClassConnectorManager::DecodeDismissReason(c.code)),
                  c.reason);
    }
    const std::uint16_t user = Join();
    ASSERT_TRUE(m_spTeacher->DisconnectProvider(kDomain, user, orlune::eMCSResultDismissedTemporary));
    ASSERT_TRUE(
        m_spController->WaitFor([](const Messages& m) { return CountOf(m, orlune::eEventConnectionState) >= 2; }));
    const auto messages = m_spController->Snapshot();
    std::vector<std::uint32_t> order;
    for (const auto& message : messages) {
        if (auto dismissed = Cast<COrluneEventStudentDismissed>(message)) {
            EXPECT_EQ(dismissed->nReason, 4u);
            order.push_back(orlune::eEventStudentDismissed);
        } else if (auto state = Cast<COrluneEventConnectionState>(message)) {
            order.push_back(state->nState == orlune::eDisconnected ? std::uint32_t{orlune::eEventConnectionState} : 0u);
        }
    }
    EXPECT_EQ(order, (std::vector<std::uint32_t>{0, orlune::eEventStudentDismissed, orlune::eEventConnectionState}));
    // The student answers with the teacher's own reason.
    ASSERT_TRUE(m_spTeacherSink->WaitForCount(orlune::eDomainDisconnect, 1));
    for (const auto& message : m_spTeacherSink->Snapshot()) {
        if (auto left = Cast<COrluneMessageDomainDisconnect>(message)) {
            EXPECT_EQ(static_cast<std::uint32_t>(left->m_nReason), 0xC065007Eu);
        }
    }
}

TEST_F(StudentConnectorTest, ATeacherThatClosesRightAfterItsDisconnectLeavesNoErrors) {
    const std::uint16_t user = Join();
    COrluneLogCapture capture;
    ASSERT_TRUE(capture.IsCapturing());
    // The student is held while it reports the dismissal; meanwhile the
    // teacher stops its class and closes, and the student sees the close.
    m_spController->HoldAt(orlune::eEventStudentDismissed);
    ASSERT_TRUE(m_spTeacher->DisconnectProvider(kDomain, user, orlune::eMCSResultDisconnected));
    ASSERT_TRUE(m_spController->WaitHolding());
    ASSERT_TRUE(m_spTeacher->WaitForDisconnectsWritten(20s));
    m_spTeacher->DeleteDomain(kDomain);
    m_spTeacher->Uninitialize();
    EXPECT_TRUE(OrluneWaitUntil([&] { return !HasOpenSocketTo(m_spData->m_nConnectorPort); }, 60s));
    m_spController->Release();
    ASSERT_TRUE(m_spController->WaitFor(SaysDisconnected));
    for (const auto& record : capture.Records()) {
        EXPECT_NE(record.strSeverity, "ERROR") << record.strText;
    }
}

// The pupil leaves as the teacher stops its class (another classroom
// opened): the leave waits in the queue behind a command, and the teacher's
// close of the link is read first. The leave then finds nobody to tell and
// says so at INFO, once for each thing it did not send.
TEST_F(StudentConnectorTest, ALeaveTheTeachersCloseOvertookWritesNoWarningOrError) {
    const std::uint16_t user = Join();
    m_spController->HoldAt(orlune::eLockKeyboard);
    SendMarker(user);
    ASSERT_TRUE(m_spController->WaitHolding());
    COrluneLogCapture capture;
    ASSERT_TRUE(capture.IsCapturing());
    ASSERT_TRUE(m_spConnector->DisconnectClassroom());
    m_spTeacher->DeleteDomain(kDomain);
    m_spTeacher->Uninitialize();
    // The student's link is dropped once its socket is closed.
    ASSERT_TRUE(OrluneWaitUntil([&] { return !HasOpenSocketTo(m_spData->m_nConnectorPort); }, 60s));
    m_spController->Release();
    ASSERT_TRUE(m_spController->WaitFor(SaysDisconnected));
    // The state is handed on from within the leave, whose drop is logged
    // after it: the connector's end waits for that handler.
    m_spConnector.reset();
    ExpectNoWarningOrError(capture);
    EXPECT_EQ(capture.Count("INFO",
                            "COrluneStudentClassConnectorManager::ProcessMessageQueue - "
                            "COrluneEventConnectionState came while no link to the teacher is open; dropped."),
              1u);
    EXPECT_EQ(capture.Count("INFO",
                            "COrluneMCSNodeController::DisconnectProvider - the link to the top is closed "
                            "already; no disconnect to send."),
              1u);
    EXPECT_EQ(capture.CountContaining("INFO", "COrluneMCSProvider::DetachUserIndication - the link of node "), 1u);
    EXPECT_EQ(capture.CountContaining("INFO", "COrluneMCSConnectionManager::Send - the link of node "), 1u);
}

// A message that needs an answer (here the join of a channel, which the
// student confirms) waits in the queue while the teacher closes the link:
// the answer meets a link that closed, said at INFO, and the message is
// dropped at INFO.
TEST_F(StudentConnectorTest, AConfirmationTheTeachersCloseOvertookIsDroppedAtInfo) {
    const std::uint16_t user = Join();
    m_spController->HoldAt(orlune::eLockKeyboard);
    SendMarker(user);
    ASSERT_TRUE(m_spController->WaitHolding());
    COrluneLogCapture capture;
    ASSERT_TRUE(capture.IsCapturing());
    auto joined = std::make_shared<COrluneMessageChannelJoinResponse>();
    joined->m_nChannelId = 1005;
    joined->m_nResult = 0;
    ASSERT_TRUE(m_spConnector->OnIndicationEvent(joined));
    m_spTeacher->DeleteDomain(kDomain);
    m_spTeacher->Uninitialize();
    ASSERT_TRUE(OrluneWaitUntil([&] { return !HasOpenSocketTo(m_spData->m_nConnectorPort); }, 60s));
    m_spController->Release();
    // The link's end is handled after the answer, and ends the connection.
    ASSERT_TRUE(m_spController->WaitFor(SaysDisconnected));
    ExpectNoWarningOrError(capture);
    EXPECT_EQ(capture.Count("INFO",
                            "COrluneStudentClassConnectorManager::ProcessMessageQueue - "
                            "COrluneMessageChannelJoinResponse came while no link to the teacher is open; "
                            "dropped."),
              1u);
    EXPECT_EQ(capture.CountContaining("INFO", "COrluneMCSConnectionManager::Send - the link of node "), 1u);
}

// The leave may come before or after the connect's completion has run on
// the student's side: either way the link is closed, and it carried at most
// the request to join the domain.
TEST_F(StudentConnectorTest, LeavingDuringTheJoinGivesItUpAndReportsDisconnected) {
    // A teacher that takes the connection and never answers.
    COrluneTestTcpPeer silent;
    m_spData->m_nConnectorPort = silent.Port();
    ASSERT_TRUE(m_spConnector->ConnectClassroom(htonl(INADDR_LOOPBACK), u"Physics"));
    ASSERT_TRUE(silent.Accept(60s));
    EXPECT_EQ(m_spConnector->m_ConnectionState.Get(), orlune::eConnecting);
    EXPECT_TRUE(m_spConnector->DisconnectClassroom());
    ASSERT_TRUE(m_spController->WaitForType(orlune::eEventConnectionState));
    EXPECT_EQ(m_spController->States(), std::vector<std::uint32_t>{orlune::eDisconnected});
    EXPECT_EQ(m_spConnector->m_ConnectionState.Get(), orlune::eDisconnected);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(silent.ReadToEnd(bytes, 20s)) << "the link was not closed";
    EXPECT_FALSE(HasAnySocketTo(silent.Port())) << "the student still holds a socket to the teacher";
    if (!bytes.empty()) {
        const auto request = COrluneMessageFactory::CreateMessage(bytes, static_cast<std::uint32_t>(bytes.size()));
        ASSERT_TRUE(request);
        EXPECT_EQ(request->GetMsgType(), orlune::eDomainConnectRequest);
        EXPECT_EQ(Bytes(*request).size(), bytes.size()) << "more than the request to join went out";
    }
}

// The student leaves before its join's connect has completed on its side:
// the teacher's system has not answered the connect yet, or has made the
// connection while the student's I/O workers were busy, so that its
// completion still waits. The leave ends in Disconnected and gives the
// connection up at once, not at the system's last retry or at whatever the
// late completion does: the student keeps no socket to the teacher and asks
// it for nothing.
TEST_F(StudentConnectorTest, LeavingWhileTheTeachersSystemHasNotAnsweredGivesTheConnectUpAtOnce) {
    CFullListener teacher;
    ASSERT_TRUE(teacher.WaitFull());
    m_spData->m_nConnectorPort = teacher.Port();
    COrluneLogCapture capture;
    ASSERT_TRUE(capture.IsCapturing());
    ASSERT_TRUE(m_spConnector->ConnectClassroom(htonl(INADDR_LOOPBACK), u"Physics"));
    ASSERT_TRUE(OrluneWaitUntil([&] { return HasSocketTo(teacher.Port(), {"02"}); }, 60s)) << "connecting";
    EXPECT_TRUE(m_spConnector->DisconnectClassroom());
    ASSERT_TRUE(m_spController->WaitFor(SaysDisconnected));
    EXPECT_EQ(m_spController->States(), std::vector<std::uint32_t>{orlune::eDisconnected});
    // The connection the teacher's queue holds is the test's own.
    EXPECT_TRUE(OrluneWaitUntil([&] { return !HasSocketTo(teacher.Port(), {"02"}); }, 20s))
        << "the connect was left to the system's retries";
    m_spConnector.reset();
    ExpectNoWarningOrError(capture);
}

TEST_F(StudentConnectorTest, LeavingWhileTheConnectsCompletionWaitsClosesTheLinkUnused) {
    COrluneTestTcpPeer silent;
    m_spData->m_nConnectorPort = silent.Port();
    COrluneLogCapture capture;
    ASSERT_TRUE(capture.IsCapturing());
    {
        COrluneTestWorkerBlocker workers;
        ASSERT_TRUE(m_spConnector->ConnectClassroom(htonl(INADDR_LOOPBACK), u"Physics"));
        ASSERT_TRUE(silent.Accept(60s));
        EXPECT_TRUE(m_spConnector->DisconnectClassroom());
        ASSERT_TRUE(m_spController->WaitFor(SaysDisconnected));
    }
    EXPECT_EQ(m_spController->States(), std::vector<std::uint32_t>{orlune::eDisconnected});
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(silent.ReadToEnd(bytes, 20s)) << "the link was not closed";
    EXPECT_TRUE(bytes.empty()) << "the teacher was asked to take the link after the leave";
    EXPECT_FALSE(HasAnySocketTo(silent.Port()));
    m_spConnector.reset();
    ExpectNoWarningOrError(capture);
}

// A sink that keeps the connector's thread inside its first dispatch until
// the gate opens.
class CBlockingSink : public IOrluneClassroomEvents {
public:
    bool OnDiscoveryMessageReceived(const std::shared_ptr<COrluneMessageBase>&) override { return true; }
    bool OnClassroomMessageReceived(const std::shared_ptr<COrluneMessageBase>&) override {
        m_gate.Pass();
        return true;
    }
    COrluneTestGate m_gate;
};

// The controller unadvises when it stops and is then let go by its owner:
// that release must be the last one, on the owner's thread, never the end
// of a dispatch on the connector's thread after the owner has gone on.
TEST_F(StudentConnectorTest, UnadvisingWaitsUntilNoDispatchHoldsTheSink) {
    auto blocker = std::make_shared<CBlockingSink>();
    struct OpenAtEnd {
        COrluneTestGate& gate;
        ~OpenAtEnd() { gate.Open(); }
    } openAtEnd{blocker->m_gate};
    m_spConnector->Advise(blocker);
    // Nobody listens there: the join fails, and its reports are dispatched.
    m_spData->m_nConnectorPort = OrluneFreeTcpPort();
    ASSERT_TRUE(m_spConnector->ConnectClassroom(htonl(INADDR_LOOPBACK), u"Physics"));
    ASSERT_TRUE(blocker->m_gate.WaitReached());
    auto unadvised = std::async(std::launch::async, [this] { m_spConnector->UnadviseAndWait(m_spController); });
    EXPECT_EQ(unadvised.wait_for(200ms), std::future_status::timeout)
        << "returned while a dispatch still held the controller";
    blocker->m_gate.Open();
    ASSERT_EQ(unadvised.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(m_spController.use_count(), 1);
}

TEST_F(StudentConnectorTest, JoinThatCannotBeginEndsInDisconnected) {
    std::weak_ptr<CStudentData> gone = m_spData;
    m_spConnector = std::make_shared<COrluneStudentClassConnectorManager>(std::make_shared<CStudentData>());
    m_spConnector->Advise(m_spController);  // its data provider is already gone
    ASSERT_TRUE(m_spConnector->ConnectClassroom(htonl(INADDR_LOOPBACK), u"Physics"));
    ASSERT_TRUE(m_spController->WaitForType(orlune::eEventConnectionState));
    EXPECT_EQ(m_spController->States(), std::vector<std::uint32_t>{orlune::eDisconnected});
    EXPECT_EQ(m_spConnector->m_ConnectionState.Get(), orlune::eDisconnected);
}

TEST_F(StudentConnectorTest, UnreachableTeacherEndsTheJoinInDisconnected) {
    m_spData->m_nConnectorPort = OrluneFreeTcpPort();  // nobody listens
    ASSERT_TRUE(m_spConnector->ConnectClassroom(htonl(INADDR_LOOPBACK), u"Physics"));
    ASSERT_TRUE(m_spController->WaitForType(orlune::eEventConnectionState));
    EXPECT_EQ(m_spController->States(), std::vector<std::uint32_t>{orlune::eDisconnected});
    ASSERT_TRUE(m_spController->WaitForType(orlune::eEventNetworkError));
    EXPECT_EQ(Cast<COrluneEventNetworkError>(m_spController->Snapshot().back())->m_eErrorSource,
              orlune::eClassConnectorEngine);
}

// ---------------------------------------------------------------- routing and confirmations

TEST_F(StudentConnectorTest, SendDataGoesToTheTeachersChannelOnlyWhileConnected) {
    EXPECT_FALSE(m_spConnector->SendData(std::make_shared<COrluneMessageControl>()));
    const std::uint16_t user = Join();
    EXPECT_FALSE(m_spConnector->SendData(nullptr));
    auto control = std::make_shared<COrluneMessageControl>();
    control->m_eControlCommand = orlune::eControlRestart;
    ASSERT_TRUE(m_spConnector->SendData(control));
    ASSERT_TRUE(m_spTeacherSink->WaitFor([](const Messages& m) {
        for (const auto& message : m) {
            auto data = Cast<COrluneEventMCSSendData>(message);
            if (data && Cast<COrluneMessageControl>(data->m_spDataMessage)) {
                return data->m_nChannelId == kTeacherUser;
            }
        }
        return false;
    }));
    (void)user;
}

TEST_F(StudentConnectorTest, CommandsReachTheControllerAndAreConfirmedWhereTheyBelong) {
    const std::uint16_t user = Join();
    std::uint16_t channel = 0;
    ASSERT_TRUE(m_spTeacher->ChannelConvene(kDomain, kTeacherUser, channel));
    ASSERT_TRUE(m_spTeacher->AdmitUsers(kDomain, kTeacherUser, channel, {user}));
    ASSERT_TRUE(m_spTeacherSink->WaitFor([&](const Messages& m) {
        for (const auto& confirmation : Confirmations(m)) {
            if (confirmation == std::make_pair(channel, std::uint32_t{orlune::eChannelJoinResponse})) {
                return true;
            }
        }
        return false;
    }));
    // A confirmed command, an unconfirmed one (30 has no handler) and a
    // command the controller refuses.
    ASSERT_TRUE(Send(user, channel, std::make_shared<COrluneMessageBlankScreenText>()));
    ASSERT_TRUE(m_spController->WaitForType(orlune::eBlankScreenText));
    ASSERT_TRUE(m_spTeacherSink->WaitFor([](const Messages& m) {
        for (const auto& confirmation : Confirmations(m)) {
            if (confirmation == std::make_pair(kTeacherUser, std::uint32_t{orlune::eBlankScreenText})) {
                return true;
            }
        }
        return false;
    }));
    m_spController->m_bAccept = false;
    ASSERT_TRUE(Send(user, channel, std::make_shared<COrluneMessageBlankScreenText>()));
    ASSERT_TRUE(m_spController->WaitForType(orlune::eBlankScreenText, 2));
    m_spController->m_bAccept = true;
    SendMarker(user);
    ASSERT_TRUE(WaitForMarker());
    // The marker (30) went through the same queue after both: no 91 for it,
    // one 91 for the accepted 32, none for the refused one.
    std::size_t blankConfirmations = 0;
    for (const auto& confirmation : Confirmations(m_spTeacherSink->Snapshot())) {
        EXPECT_NE(confirmation.second, static_cast<std::uint32_t>(orlune::eLockKeyboard));
        blankConfirmations += confirmation.second == orlune::eBlankScreenText ? 1 : 0;
    }
    EXPECT_EQ(blankConfirmations, 1u);
}

// Joins refused by the hundred (a teacher's domain can answer every join
// with a failure) are not confirmed and write a few lines, not one a join.
TEST_F(StudentConnectorTest, JoinsRefusedByTheHundredAreNotConfirmedAndWriteAFewLines) {
    const std::uint16_t user = Join();
    COrluneLogCapture capture;
    ASSERT_TRUE(capture.IsCapturing());
    constexpr std::uint16_t kRefusedChannel = 2345;
    for (int i = 0; i < 200; ++i) {
        auto refused = std::make_shared<COrluneMessageChannelJoinResponse>();
        refused->m_nDomain = kDomain;
        refused->m_nUserId = user;
        refused->m_nChannelId = kRefusedChannel;
        refused->m_nResult = 1;
        ASSERT_TRUE(m_spConnector->OnIndicationEvent(refused));
    }
    SendMarker(user);
    ASSERT_TRUE(WaitForMarker());
    const std::size_t lines = capture.CountContaining("WARNING", "join of channel 2345 failed with result 1");
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, 5u);
    for (const auto& confirmation : Confirmations(m_spTeacherSink->Snapshot())) {
        EXPECT_NE(confirmation.first, kRefusedChannel);
    }
}

TEST_F(StudentConnectorTest, NetworkErrorsOfTheLinkFollowTheTable) {
    struct Case {
        orlune::NetworkErrorSource source;
        orlune::NetworkErrorCategory category;
        bool handedOn;
        bool ends;
    };
    const Case cases[] = {
        {orlune::eThumbnailsEngine, orlune::eReceive, false, false},
        {orlune::eMCSConnection, orlune::eOpen, false, false},
        {orlune::eMCSConnection, orlune::eBind, false, false},
        {orlune::eMCSConnection, orlune::eReceiveTimedOut, true, false},
        {orlune::eMCSConnection, orlune::eReceive, true, true},
    };
    const std::uint16_t user = Join();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + "/" + std::to_string(c.category));
        const std::size_t before = CountOf(m_spController->Snapshot(), orlune::eEventNetworkError);
        auto error = MCSError(c.category, orlune::eTimedOut);
        error->m_eErrorSource = c.source;
        ASSERT_TRUE(m_spConnector->OnIndicationEvent(error));
        if (!c.ends) {
            SendMarker(user);
            ASSERT_TRUE(WaitForMarker());
            EXPECT_EQ(CountOf(m_spController->Snapshot(), orlune::eEventNetworkError), before + (c.handedOn ? 1 : 0));
            EXPECT_EQ(m_spConnector->m_ConnectionState.Get(), orlune::eConnected);
            continue;
        }
        ASSERT_TRUE(m_spController->WaitForType(orlune::eEventNetworkError, before + 1));
        const auto messages = m_spController->Snapshot();
        // Disconnected first, then the error, relabelled.
        auto state = Cast<COrluneEventConnectionState>(messages[messages.size() - 2]);
        ASSERT_TRUE(state);
        EXPECT_EQ(state->nState, static_cast<std::uint32_t>(orlune::eDisconnected));
        EXPECT_EQ(Cast<COrluneEventNetworkError>(messages.back())->m_eErrorSource, orlune::eClassConnectorEngine);
    }
    // Disconnected: an error changes nothing and reaches nobody.
    const std::size_t before = m_spController->Snapshot().size();
    ASSERT_TRUE(m_spConnector->OnIndicationEvent(MCSError(orlune::eReceive, orlune::eEOF)));
    ASSERT_TRUE(m_spConnector->OnIndicationEvent(std::make_shared<COrluneMessageLockKeyboard>()));
    ASSERT_TRUE(m_spController->WaitFor([&](const Messages& m) { return m.size() > before; }));
    EXPECT_EQ(m_spController->Snapshot().back()->GetMsgType(), orlune::eLockKeyboard);
}

// A flood of connect requests makes one failed link after another: the
// line each failure writes comes through a few times, not once a failure.
TEST_F(StudentConnectorTest, LinkFailuresByTheHundredWriteAFewLines) {
    COrluneLogCapture capture;
    ASSERT_TRUE(capture.IsCapturing());
    constexpr int kFailures = 300;
    for (int i = 0; i < kFailures; ++i) {
        ASSERT_TRUE(m_spConnector->OnIndicationEvent(MCSError(orlune::eReceiveCompletion, orlune::eEOF)));
    }
    const std::size_t before = m_spController->Snapshot().size();
    ASSERT_TRUE(m_spConnector->OnIndicationEvent(std::make_shared<COrluneMessageLockKeyboard>()));
    ASSERT_TRUE(m_spController->WaitFor([&](const Messages& m) { return m.size() > before; }));
    const std::size_t lines =
        capture.CountContaining("INFO", "COrluneStudentClassConnectorManager::HandleNetworkError from");
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, 5u);
}

// A teacher that stopped reading: the node controller closes the link when
// a write waits out its time-out, and the connection ends with it.
TEST_F(StudentConnectorTest, ASendTimeOutOfTheLinkEndsTheConnection) {
    Join();
    const std::size_t before = CountOf(m_spController->Snapshot(), orlune::eEventNetworkError);
    ASSERT_TRUE(m_spConnector->OnIndicationEvent(MCSError(orlune::eSendTimedOut, orlune::eSuccess)));
    ASSERT_TRUE(m_spController->WaitForType(orlune::eEventNetworkError, before + 1));
    const auto messages = m_spController->Snapshot();
    auto state = Cast<COrluneEventConnectionState>(messages[messages.size() - 2]);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->nState, static_cast<std::uint32_t>(orlune::eDisconnected));
    EXPECT_EQ(m_spConnector->m_ConnectionState.Get(), orlune::eDisconnected);
}

// ---------------------------------------------------------------- pictures

TEST_F(StudentConnectorTest, FrameRequestsAndLiveViewGoToTheThumbnailSender) {
    const std::uint16_t user = Join();
    ASSERT_TRUE(m_spThumbnailSink->WaitFor([](const Messages& m) { return CountOf(m, orlune::eFrameSend) >= 1; }));
    auto request = std::make_shared<COrluneMessageFrameRequest>();
    request->m_nCx = 640;
    request->m_nCy = 480;
    request->m_nQuality = 60;
    ASSERT_TRUE(Send(user, user, request));
    ASSERT_TRUE(m_spController->WaitForType(orlune::eFrameRequest));
    ASSERT_TRUE(m_spThumbnailSink->WaitFor([](const Messages& m) { return CountOf(m, orlune::eFrameSend) >= 2; }));
    auto live = std::make_shared<COrluneMessageLiveViewStart>();
    live->m_nCompression = 2;
    live->m_nMaxFPS = 20;
    ASSERT_TRUE(Send(user, user, live));
    ASSERT_TRUE(m_spThumbnailSink->WaitFor([](const Messages& m) {
        std::size_t frames = 0;
        for (const auto& message : m) {
            frames += message->GetMsgType() == orlune::eLiveViewFrameSend ? 1 : 0;
        }
        return frames >= 2;
    }));
    ASSERT_TRUE(Send(user, user, std::make_shared<COrluneMessageLiveViewStop>()));
    ASSERT_TRUE(m_spController->WaitForType(orlune::eLiveViewStop));
    EXPECT_EQ(CountOf(m_spController->Snapshot(), orlune::eLiveViewStart), 1u);
}

// ---------------------------------------------------------------- remote control

class StudentConnectorRemoteControlTest : public StudentConnectorTest {
protected:
    // Starts remote control on a free port; the teacher's input connection
    // and stream connection, connected.
    void StartRemoteControl() {
        m_nUser = Join();
        auto start = std::make_shared<COrluneMessageRemoteControlStart>();
        m_nPort = OrluneFreeTcpPort();
        start->m_nPort = htons(m_nPort);
        ASSERT_TRUE(Send(m_nUser, m_nUser, start));
        ASSERT_TRUE(m_spController->WaitForType(orlune::eRemoteControlStart));
        ASSERT_TRUE(m_spTeacherSink->WaitFor([](const Messages& m) {
            for (const auto& confirmation : Confirmations(m)) {
                if (confirmation == std::make_pair(kTeacherUser, std::uint32_t{orlune::eRemoteControlStart})) {
                    return true;
                }
            }
            return false;
        }));
        ASSERT_TRUE(m_input.ConnectTo(m_nPort));
        ASSERT_TRUE(m_input.Write(HookBytes(0x1E)));
        ASSERT_TRUE(m_spController->WaitForType(orlune::eRemoteControlHookCommand));
        ASSERT_TRUE(m_stream.ConnectTo(m_nPort));
        // The connect ends once the kernel has queued the connection; only
        // the engine's first message says that the engine took it (one left
        // in the queue is reset when the engine stops, not ended).
        ASSERT_TRUE(m_stream.Read(COrluneMessageBase::GetSize(), m_streamHead));
    }

    std::uint16_t m_nUser = 0;
    std::uint16_t m_nPort = 0;
    COrluneTestTcpPeer m_input;
    COrluneTestTcpPeer m_stream;
    // The header of the first message on the stream.
    std::vector<std::uint8_t> m_streamHead;
};

TEST_F(StudentConnectorRemoteControlTest, TheTeacherGetsTheScreenAndStreamsInput) {
    StartRemoteControl();
    EXPECT_EQ(m_streamHead[8], orlune::eRemoteControlActivate);  // the type follows magic and size
    // A stranger is turned away.
    COrluneTestTcpPeer stranger;
    ASSERT_TRUE(stranger.ConnectTo(m_nPort, "127.0.0.2"));
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(stranger.ReadToEnd(bytes, 20s));
    // Stopped: the stream ends and later input reaches nobody.
    ASSERT_TRUE(Send(m_nUser, m_nUser, std::make_shared<COrluneMessageRemoteControlStop>()));
    ASSERT_TRUE(m_spController->WaitForType(orlune::eRemoteControlStop));
    EXPECT_TRUE(m_stream.ReadToEnd(bytes, 20s));
}

TEST_F(StudentConnectorRemoteControlTest, InputOverTheClassroomConnectionIsDropped) {
    StartRemoteControl();
    auto hook = std::make_shared<COrluneMessageRemoteControlHookCommand>();
    hook->m_nKeyScanCode = 0x2A;
    ASSERT_TRUE(Send(m_nUser, m_nUser, hook));
    SendMarker(m_nUser);
    ASSERT_TRUE(WaitForMarker());
    EXPECT_EQ(CountOf(m_spController->Snapshot(), orlune::eRemoteControlHookCommand), 1u);
}

// A teacher that floods the classroom connection with messages the student
// drops (input, repeated starts of an engine already running) gets a few
// lines into the log, not one a message.
TEST_F(StudentConnectorRemoteControlTest, MessagesDroppedByTheHundredWriteAFewLines) {
    StartRemoteControl();
    COrluneLogCapture capture;
    ASSERT_TRUE(capture.IsCapturing());
    constexpr int kFlood = 200;
    for (int i = 0; i < kFlood; ++i) {
        auto hook = std::make_shared<COrluneMessageRemoteControlHookCommand>();
        hook->m_nKeyScanCode = 0x2A;
        ASSERT_TRUE(Send(m_nUser, m_nUser, hook));
        auto again = std::make_shared<COrluneMessageRemoteControlStart>();
        again->m_nPort = htons(m_nPort);
        ASSERT_TRUE(Send(m_nUser, m_nUser, again));
    }
    SendMarker(m_nUser);
    ASSERT_TRUE(WaitForMarker());
    EXPECT_LE(capture.CountContaining("WARNING", "over the classroom connection dropped"), 5u);
    EXPECT_LE(capture.CountContaining("WARNING", "StartRemoteControlEngine - engine already running"), 5u);
    EXPECT_LE(capture.CountContaining("ERROR", "ProcessMessageQueue - failed to process message"), 5u);
}

TEST_F(StudentConnectorRemoteControlTest, HostileBytesOnTheSideChannelChangeNothing) {
    StartRemoteControl();
    COrluneMessageDomainDisconnect dismissal;
    dismissal.m_nReason = static_cast<std::int32_t>(0xC065007E);
    COrluneMessageUserIdResponse userId;
    userId.m_userId = 7;
    COrluneMessageControl control;
    COrluneMessageRemoteControlStart start;
    for (const auto& bytes :
         {Bytes(dismissal), Bytes(userId), Bytes(control), Bytes(start), std::vector<std::uint8_t>(40, 0xAB)}) {
        ASSERT_TRUE(m_input.Write(bytes));
        if (bytes.size() == 40) {
            break;  // garbage ends the connection
        }
    }
    ASSERT_TRUE(m_input.Write(HookBytes(0x1F)));  // the marker, if the connection still stands
    SendMarker(m_nUser);
    ASSERT_TRUE(WaitForMarker());
    const auto messages = m_spController->Snapshot();
    EXPECT_EQ(CountOf(messages, orlune::eEventStudentDismissed), 0u);
    EXPECT_EQ(CountOf(messages, orlune::eControl), 0u);
    EXPECT_EQ(CountOf(messages, orlune::eDomainDisconnect), 0u);
    EXPECT_EQ(CountOf(messages, orlune::eRemoteControlStart), 1u);
    EXPECT_EQ(m_spConnector->m_ConnectionState.Get(), orlune::eConnected);
    EXPECT_EQ(m_spController->States(), std::vector<std::uint32_t>{orlune::eConnected});
}

TEST_F(StudentConnectorRemoteControlTest, EndOfTheConnectionStopsEveryEngine) {
    StartRemoteControl();
    ASSERT_TRUE(m_spConnector->DisconnectClassroom());
    ASSERT_TRUE(
        m_spController->WaitFor([](const Messages& m) { return CountOf(m, orlune::eEventConnectionState) >= 2; }));
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(m_stream.ReadToEnd(bytes, 20s));
    EXPECT_TRUE(m_input.ReadToEnd(bytes, 20s));
}

TEST_F(StudentConnectorRemoteControlTest, ReleasingTheConnectorStopsEverything) {
    StartRemoteControl();
    m_spConnector.reset();
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(m_stream.ReadToEnd(bytes, 20s));
    EXPECT_TRUE(m_input.ReadToEnd(bytes, 20s));
}

}  // namespace
}  // namespace orlune::test
