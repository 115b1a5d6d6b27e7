// The connector's demo engines against the scripted teacher: a demo from the
// teacher's real demo sender, and a showcase with this student presenting or
// viewing.

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneDemoSenderEngine.h"
#include "OrluneEventGlobal.h"
#include "OrluneEventUpdateFrame.h"
#include "OrluneMessageDemoStart.h"
#include "MessageTestSupport.h"
#include "OrluneMessageDemoActivate.h"
#include "OrluneMessageDemoFrameEnd.h"
#include "OrluneMessageDemoMoveCursor.h"
#include "OrluneEventStudentDismissed.h"
#include "OrluneMessageConnectRequest.h"
#include "OrluneMessageControl.h"
#include "OrluneMessageDemoStop.h"
#include "OrluneMessageDomainDisconnect.h"
#include "OrluneMessageUserIdResponse.h"
#include "OrluneMessageLockKeyboard.h"
#include "OrluneMessageShowcaseStart.h"
#include "OrluneMessageShowcaseStop.h"
#include "StudentConnectorFixture.h"

namespace orlune::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kDemoId = 77;

struct ScreenSize {
    std::uint16_t width;
    std::uint16_t height;
};

bool HasConfirmation(const Messages& indications, std::uint16_t channel, std::uint32_t command) {
    for (const auto& confirmation : Confirmations(indications)) {
        if (confirmation == std::make_pair(channel, command)) {
            return true;
        }
    }
    return false;
}

std::size_t ConfirmationsOf(const Messages& indications, std::uint32_t command) {
    std::size_t count = 0;
    for (const auto& confirmation : Confirmations(indications)) {
        count += confirmation.second == command ? 1 : 0;
    }
    return count;
}

// Records what the teacher's demo sender reports.
class CSenderSink : public IOrluneGlobalEvents {
public:
    bool OnGlobalEventReceived(const MessagePtr& message) override {
        std::lock_guard<std::mutex> lock(m_lock);
        if (message && message->GetMsgType() == orlune::eEventGlobal) {
            m_bListening = true;
            m_changed.notify_all();
        }
        return true;
    }
    bool WaitListening() {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, 60s, [this] { return m_bListening; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bListening = false;
};

class StudentConnectorDemoTest : public StudentConnectorTest {
protected:
    void TearDown() override {
        m_spConnector.reset();
        if (m_spSender) {
            m_spSender->Stop();
        }
        StudentConnectorTest::TearDown();
    }

    // The teacher's demo sender, listening on a free port.
    std::uint16_t StartTeacherDemo() {
        for (int attempt = 0; attempt < 5 && !m_spSender; ++attempt) {
            auto start = std::make_shared<COrluneMessageDemoStart>();
            auto sink = std::make_shared<CSenderSink>();
            auto sender = std::make_shared<COrluneDemoSenderEngine>(kTeacherUser, OrluneFreeTcpPort(), kDemoId, start);
            sender->Advise(sink);
            if (sender->Start() && sink->WaitListening()) {
                m_spSender = sender;
                m_spSenderSink = sink;
            } else {
                sender->Stop();
            }
        }
        EXPECT_TRUE(m_spSender);
        return m_spSender ? m_spSender->GetPort() : 0;
    }

    // Asks the student to show the demo of a sender on loopback.
    bool AskForDemoFrom(std::uint16_t user, std::uint16_t port) {
        auto start = std::make_shared<COrluneMessageDemoStart>();
        start->m_nSenderIPAddress = htonl(INADDR_LOOPBACK);
        start->m_nSenderPort = port;
        start->m_nDemoId = kDemoId;
        return Send(user, user, start);
    }

    std::shared_ptr<COrluneMessageShowcaseStart> Showcase(std::uint16_t source, std::uint16_t port) {
        auto start = std::make_shared<COrluneMessageShowcaseStart>();
        start->m_nIpAddress = htonl(INADDR_LOOPBACK);
        start->m_nPort = port;
        start->m_eDisplayOption = IDemoData::eWindow;
        start->m_nDemoId = kDemoId;
        start->m_nSourceMCSId = source;
        return start;
    }

    // Sends the connector's receiver the geometry of one real screen after
    // another, whatever this computer's own screen (1920 x 1080 here): each is shown
    // scaled, so each reaches the controller as a frame of its own size.
    // Each geometry is followed by a frame end and a numbered cursor, so that
    // every case is over before the next one.
    void ExpectEveryRealScreenShown(COrluneTestTcpPeer& sender, const std::vector<ScreenSize>& cases) {
        const std::size_t before = CountOf(m_spController->Snapshot(), orlune::eDemoMoveCursor);
        std::size_t frames = CountOf(m_spController->Snapshot(), orlune::eEventUpdateFrame);
        std::int16_t marker = 0;
        for (const auto& c : cases) {
            for (const auto& bytes : orlune::test::DemoGeometryProbe(c.width, c.height, ++marker)) {
                ASSERT_TRUE(sender.Write(bytes));
            }
            // A stop ends the wait as well: nothing more would come.
            ASSERT_TRUE(m_spController->WaitFor([&](const Messages& m) {
                return CountOf(m, orlune::eDemoMoveCursor) == before + static_cast<std::size_t>(marker) ||
                       CountOf(m, orlune::eDemoStop) != 0;
            }));
            ASSERT_EQ(CountOf(m_spController->Snapshot(), orlune::eDemoStop), 0u) << c.width << " x " << c.height;
            ++frames;
            const Messages got = m_spController->Snapshot();
            EXPECT_EQ(CountOf(got, orlune::eEventUpdateFrame), frames) << c.width << " x " << c.height;
            const auto frame = std::find_if(got.rbegin(), got.rend(), [](const MessagePtr& m) {
                return m->GetMsgType() == orlune::eEventUpdateFrame;
            });
            ASSERT_NE(frame, got.rend());
            const auto update = Cast<COrluneEventUpdateFrame>(*frame);
            ASSERT_TRUE(update && update->m_pImage) << c.width << " x " << c.height;
            EXPECT_EQ(update->m_pImage->GetWidth(), c.width);
            EXPECT_EQ(update->m_pImage->GetHeight(), c.height);
        }
        EXPECT_EQ(CountOf(m_spController->Snapshot(), orlune::eDemoStop), 0u);
    }

    // A geometry no real screen has (a frame of 1 GiB): the student's side
    // ends the demo, as at the teacher's stop, rather than hold a black
    // screen; the receiver's connection closes, which is how the sender
    // learns that this student no longer shows it.
    void ExpectAnImpossibleScreenToEndTheDemo(COrluneTestTcpPeer& sender) {
        const std::size_t stops = CountOf(m_spController->Snapshot(), orlune::eDemoStop);
        for (const auto& bytes : orlune::test::DemoGeometryProbe(16384, 16384, 100)) {
            sender.Write(bytes);
        }
        ASSERT_TRUE(m_spController->WaitForType(orlune::eDemoStop, stops + 1));
        std::vector<std::uint8_t> rest;
        EXPECT_TRUE(sender.ReadToEnd(rest)) << "the connection to the sender stays open";
        // Nothing is confirmed for a stop the teacher never sent.
        EXPECT_EQ(ConfirmationsOf(m_spTeacherSink->Snapshot(), orlune::eDemoStop), 0u);
    }

    std::shared_ptr<COrluneDemoSenderEngine> m_spSender;
    std::shared_ptr<CSenderSink> m_spSenderSink;
};

TEST_F(StudentConnectorDemoTest, DemoFramesReachTheControllerAndStartAndStopAreConfirmed) {
    const std::uint16_t user = Join();
    auto start = std::make_shared<COrluneMessageDemoStart>();
    start->m_nSenderIPAddress = htonl(INADDR_LOOPBACK);
    start->m_nSenderPort = StartTeacherDemo();
    start->m_nDemoId = kDemoId;
    start->m_nDisplayOption = IDemoData::eWindow;
    ASSERT_TRUE(Send(user, user, start));
    ASSERT_TRUE(m_spController->WaitForType(orlune::eDemoStart));
    ASSERT_TRUE(m_spController->WaitForType(orlune::eEventUpdateFrame));
    // Confirmed on the channel named by the sender's user id.
    ASSERT_TRUE(m_spTeacherSink->WaitFor(
        [](const Messages& m) { return HasConfirmation(m, kTeacherUser, orlune::eDemoStart); }));
    // A second demo while one is shown is refused, unconfirmed.
    ASSERT_TRUE(Send(user, user, start));
    ASSERT_TRUE(Send(user, user, std::make_shared<COrluneMessageDemoStop>()));
    ASSERT_TRUE(m_spController->WaitForType(orlune::eDemoStop));
    ASSERT_TRUE(
        m_spTeacherSink->WaitFor([&](const Messages& m) { return HasConfirmation(m, user, orlune::eDemoStop); }));
    EXPECT_EQ(CountOf(m_spController->Snapshot(), orlune::eDemoStart), 1u);
    EXPECT_EQ(ConfirmationsOf(m_spTeacherSink->Snapshot(), orlune::eDemoStart), 1u);
}

// The presenter's application hears of its showcase when the sender takes
// connections, before the teacher is told so, and of its end with the
// teacher's stop.
TEST_F(StudentConnectorDemoTest, PresenterHandsOnTheStartAndConfirmsOnlyOnceItsSenderListens) {
    const std::uint16_t user = Join();
    const std::uint16_t port = OrluneFreeTcpPort();
    const auto showcase = Showcase(user, port);
    ASSERT_TRUE(Send(user, user, showcase));
    ASSERT_TRUE(m_spTeacherSink->WaitFor(
        [&](const Messages& m) { return ConfirmationsOf(m, orlune::eShowcaseStart) == 1; }, 60s));
    EXPECT_EQ(CountOf(m_spController->Snapshot(), orlune::eShowcaseStart), 1u);
    // The confirmation means the sender takes viewers now. One that was
    // served has surely been accepted, so the stop closes it rather than
    // resetting a connection still waiting to be accepted.
    COrluneTestTcpPeer viewer;
    COrluneMessageConnectRequest request;
    request.m_nSourceId = user + 1;
    request.m_nTargetId = kDemoId;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(viewer.ConnectTo(port));
    ASSERT_TRUE(viewer.Write(SaveToBytes(request)));
    ASSERT_TRUE(viewer.Read(11, bytes));
    SendMarker(user);
    ASSERT_TRUE(WaitForMarker());
    EXPECT_EQ(CountOf(m_spController->Snapshot(), orlune::eDemoStart), 0u);
    ASSERT_TRUE(Send(user, user, std::make_shared<COrluneMessageShowcaseStop>()));
    EXPECT_TRUE(viewer.ReadToEnd(bytes, 60s));
    ASSERT_TRUE(m_spController->WaitForType(orlune::eShowcaseStop));
    SendMarker(user);
    ASSERT_TRUE(WaitForMarker());
    const Messages handed = m_spController->Snapshot();
    EXPECT_EQ(CountOf(handed, orlune::eShowcaseStart), 1u);
    EXPECT_EQ(CountOf(handed, orlune::eShowcaseStop), 1u);
    EXPECT_EQ(CountOf(handed, orlune::eDemoStop), 0u);
    EXPECT_EQ(ConfirmationsOf(m_spTeacherSink->Snapshot(), orlune::eShowcaseStop), 0u);
}

// The sender's report that it listens waits in the connector's queue behind
// the teacher's stop: the stopped showcase is neither confirmed nor handed
// to the application after its end.
TEST_F(StudentConnectorDemoTest, AReportOfASenderStoppedMeanwhileIsDropped) {
    const std::uint16_t user = Join();
    const std::uint16_t port = OrluneFreeTcpPort();
    m_spController->HoldAt(orlune::eLockKeyboard);
    ASSERT_TRUE(Send(user, user, Showcase(user, port)));
    SendMarker(user);
    ASSERT_TRUE(m_spController->WaitHolding());
    ASSERT_TRUE(Send(user, user, std::make_shared<COrluneMessageShowcaseStop>()));
    // A receiver admitted by the sender was served after its report, which
    // went to the connector's queue at once.
    COrluneMessageConnectRequest request;
    request.m_nSourceId = user + 1;
    request.m_nTargetId = kDemoId;
    std::vector<std::uint8_t> served;
    ASSERT_TRUE(OrluneWaitUntil(
        [&] {
            // A request that comes before the sender counts itself
            // running is dropped; a new connection asks again.
            COrluneTestTcpPeer probe;
            return probe.ConnectTo(port) && probe.Write(SaveToBytes(request)) && probe.Read(11, served, 2s);
        },
        60s));
    m_spController->Release();
    SendMarker(user);
    ASSERT_TRUE(WaitForMarker());
    const Messages handed = m_spController->Snapshot();
    const auto stop = std::find_if(handed.begin(), handed.end(),
                                   [](const MessagePtr& m) { return m->GetMsgType() == orlune::eShowcaseStop; });
    ASSERT_NE(stop, handed.end());
    EXPECT_EQ(std::count_if(stop, handed.end(),
                            [](const MessagePtr& m) { return m->GetMsgType() == orlune::eShowcaseStart; }),
              0);
    EXPECT_EQ(ConfirmationsOf(m_spTeacherSink->Snapshot(), orlune::eShowcaseStart),
              CountOf(handed, orlune::eShowcaseStart));
}

TEST_F(StudentConnectorDemoTest, ViewerGetsAMadeUpDemoStartAndNoConfirmation) {
    const std::uint16_t user = Join();
    const std::uint16_t port = StartTeacherDemo();
    ASSERT_TRUE(Send(user, user, Showcase(user + 1, port)));
    ASSERT_TRUE(m_spController->WaitForType(orlune::eDemoStart));
    const auto start = Cast<COrluneMessageDemoStart>(m_spController->Snapshot().back());
    ASSERT_TRUE(start);
    EXPECT_EQ(start->m_nDisplayOption, IDemoData::eWindow);
    EXPECT_EQ(start->m_nSenderIPAddress, 0u);
    EXPECT_EQ(start->m_nSenderPort, 0u);
    EXPECT_EQ(start->m_nDemoId, 0u);
    ASSERT_TRUE(m_spController->WaitForType(orlune::eEventUpdateFrame));
    ASSERT_TRUE(Send(user, user, std::make_shared<COrluneMessageShowcaseStop>()));
    ASSERT_TRUE(m_spController->WaitForType(orlune::eDemoStop));
    SendMarker(user);
    ASSERT_TRUE(WaitForMarker());
    const auto indications = m_spTeacherSink->Snapshot();
    EXPECT_EQ(ConfirmationsOf(indications, orlune::eShowcaseStart), 0u);
    EXPECT_EQ(ConfirmationsOf(indications, orlune::eDemoStart), 0u);
    EXPECT_EQ(ConfirmationsOf(indications, orlune::eDemoStop), 0u);
    // The showcase's own start and stop are the presenter's alone.
    EXPECT_EQ(CountOf(m_spController->Snapshot(), orlune::eShowcaseStart), 0u);
    EXPECT_EQ(CountOf(m_spController->Snapshot(), orlune::eShowcaseStop), 0u);
}

TEST_F(StudentConnectorDemoTest, AShowcaseIntoAnOccupiedSlotStopsTheEngineThere) {
    const std::uint16_t user = Join();
    COrluneTestTcpPeer first;
    ASSERT_TRUE(Send(user, user, Showcase(user + 1, first.Port())));
    ASSERT_TRUE(first.Accept(60s));
    ASSERT_TRUE(m_spController->WaitForType(orlune::eDemoStart));
    COrluneTestTcpPeer second;
    ASSERT_TRUE(Send(user, user, Showcase(user + 2, second.Port())));
    ASSERT_TRUE(second.Accept(60s));
    ASSERT_TRUE(m_spController->WaitForType(orlune::eDemoStart, 2));
    // The first receiver is gone: its connection ended, and its stop was
    // handed on before the new start.
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(first.ReadToEnd(bytes, 60s));
    std::vector<orlune::MessageType> order;
    for (const auto& message : m_spController->Snapshot()) {
        if (message->GetMsgType() == orlune::eDemoStart || message->GetMsgType() == orlune::eDemoStop) {
            order.push_back(message->GetMsgType());
        }
    }
    EXPECT_EQ(order, (std::vector<orlune::MessageType>{orlune::eDemoStart, orlune::eDemoStop, orlune::eDemoStart}));
}

TEST_F(StudentConnectorDemoTest, TheDemoShowsEveryRealScreenAndEndsForOneItCannotShow) {
    const std::uint16_t user = Join();
    COrluneTestTcpPeer sender;
    ASSERT_TRUE(AskForDemoFrom(user, sender.Port()));
    ASSERT_TRUE(sender.Accept(60s));
    ExpectEveryRealScreenShown(sender, {{3840, 2160}, {1366, 768}});
    ASSERT_FALSE(HasFatalFailure());
    ExpectAnImpossibleScreenToEndTheDemo(sender);
    ASSERT_FALSE(HasFatalFailure());
    // The teacher's own stop later finds nothing to stop and still reaches
    // the application.
    ASSERT_TRUE(Send(user, user, std::make_shared<COrluneMessageDemoStop>()));
    EXPECT_TRUE(m_spController->WaitForType(orlune::eDemoStop, 2));
}

// The same holds for the receiver of another student's showcase.
TEST_F(StudentConnectorDemoTest, AShowcaseShowsEveryRealScreenAndEndsForOneItCannotShow) {
    const std::uint16_t user = Join();
    COrluneTestTcpPeer sender;
    ASSERT_TRUE(Send(user, user, Showcase(user + 1, sender.Port())));
    ASSERT_TRUE(sender.Accept(60s));
    ASSERT_TRUE(m_spController->WaitForType(orlune::eDemoStart));
    ExpectEveryRealScreenShown(sender, {{3840, 2160}});
    ASSERT_FALSE(HasFatalFailure());
    ExpectAnImpossibleScreenToEndTheDemo(sender);
}

TEST_F(StudentConnectorDemoTest, HostileBytesFromADemoSenderChangeNothing) {
    const std::uint16_t user = Join();
    COrluneTestTcpPeer sender;
    ASSERT_TRUE(AskForDemoFrom(user, sender.Port()));
    ASSERT_TRUE(sender.Accept(60s));
    ASSERT_TRUE(m_spController->WaitForType(orlune::eDemoStart));
    COrluneMessageDomainDisconnect dismissal;
    dismissal.m_nReason = static_cast<std::int32_t>(0xC065007E);
    COrluneMessageUserIdResponse userId;
    userId.m_userId = 7;
    COrluneMessageControl control;
    COrluneMessageDemoStart demo;
    for (const auto& bytes : {SaveToBytes(dismissal), SaveToBytes(userId), SaveToBytes(control), SaveToBytes(demo)}) {
        ASSERT_TRUE(sender.Write(bytes));
    }
    SendMarker(user);
    ASSERT_TRUE(WaitForMarker());
    const auto messages = m_spController->Snapshot();
    EXPECT_EQ(CountOf(messages, orlune::eEventStudentDismissed), 0u);
    EXPECT_EQ(CountOf(messages, orlune::eControl), 0u);
    EXPECT_EQ(CountOf(messages, orlune::eDomainDisconnect), 0u);
    EXPECT_EQ(CountOf(messages, orlune::eDemoStart), 1u);
    EXPECT_EQ(m_spConnector->m_ConnectionState.Get(), orlune::eConnected);
    EXPECT_EQ(m_spController->States(), std::vector<std::uint32_t>{orlune::eConnected});
}

}  // namespace
}  // namespace orlune::test
