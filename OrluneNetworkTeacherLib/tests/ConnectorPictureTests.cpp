// The demo and the showcase through the connector, with students on
// loopback and a made-up screen: when students are admitted to a demo, what
// a display-option change sends to whom, and the showcase's two steps with
// the teacher's receiver connecting to the presenter.

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "ConnectorFixture.h"
#include "CursorCommon.h"
#include "DisplaySynthetic.h"
#include "OrluneDemoReceiverEngine.h"
#include "OrluneEventGlobal.h"
#include "OrluneEventNetworkError.h"
#include "OrluneEventStudentLeave.h"
#include "OrluneLogCapture.h"
#include "OrluneMessageConnectRequest.h"
#include "OrluneMessageDemoActivate.h"
#include "OrluneMessageDemoFrameEnd.h"
#include "OrluneMessageDemoMoveCursor.h"
#include "OrluneMessageDataContainer.h"
#include "OrluneMessageDemoSetPreferences.h"
#include "OrluneMessageDemoStart.h"
#include "MessageTestSupport.h"
#include "OrluneMCSProvider.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageFrameSend.h"
#include "OrluneMessageShowcaseStart.h"
#include "OrluneNetworkErrorSource.h"
#include "OrluneTestUdp.h"
#include "OrluneTestWait.h"
#include "PlatformBackends.h"

namespace connector_test {
namespace {

constexpr std::uint32_t kDemoId = 0x51;

// Whether something listens on 127.0.0.1:port right now.
bool Listens(std::uint16_t port) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    boost::system::error_code error;
    socket.connect({boost::asio::ip::address_v4::loopback(), port}, error);
    return !error;
}

// The wire bytes of a thumbnail that claims to be mcsId's.
std::vector<std::uint8_t> ThumbnailOf(std::uint16_t mcsId, std::uint8_t fill = 0xD8) {
    COrluneMessageFrameSend thumbnail;
    thumbnail.m_nMCSId = mcsId;
    thumbnail.SetImageBuffer(orlune::test::BufferOf(std::vector<std::uint8_t>(48, fill)));
    return orlune::test::SaveToBytes(thumbnail);
}

std::size_t ThumbnailsFrom(const Messages& messages, std::uint16_t mcsId, std::uint32_t address) {
    return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(), [&](const MessagePtr& message) {
        const auto thumbnail = As<COrluneMessageFrameSend>(message);
        return thumbnail && thumbnail->m_nMCSId == mcsId && thumbnail->m_nIPAddress == address;
    }));
}

// A connection to the thumbnail receiver, from another loopback address when
// one is given. The receiver begins listening on its own thread once the
// connector reports, and nothing signals that moment.
std::unique_ptr<COrluneTestTcpPeer> PictureConnection(std::uint16_t port, const char* from = nullptr) {
    std::unique_ptr<COrluneTestTcpPeer> peer;
    const bool connected = OrluneWaitUntil([&] {
        peer = std::make_unique<COrluneTestTcpPeer>();
        return peer->ConnectTo(port, from);
    });
    return connected ? std::move(peer) : nullptr;
}

std::vector<int> TypesOf(const Messages& messages) {
    std::vector<int> types;
    for (const auto& message : messages) {
        types.push_back(static_cast<int>(message->GetMsgType()));
    }
    return types;
}

// Counts the frames a receiver hands on, and the times its connection went
// silent for longer than its socket time-out.
class CFrameCounter : public IOrluneGlobalEvents {
public:
    bool OnGlobalEventReceived(const MessagePtr& message) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_nFrames += message && message->GetMsgType() == orlune::eEventUpdateFrame ? 1 : 0;
        const auto error = As<COrluneEventNetworkError>(message);
        m_nSilences += error && error->m_eErrorCategory == orlune::eReceiveTimedOut ? 1 : 0;
        m_changed.notify_all();
        return true;
    }
    bool WaitForFrame() {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_nFrames > 0; });
    }
    bool WaitForSilence() {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_nSilences > 0; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::size_t m_nFrames = 0;
    std::size_t m_nSilences = 0;
};

class ConnectorPictures : public ConnectorFixture {
protected:
    void SetUp() override {
        ConnectorFixture::SetUp();
        m_spScreen->AddDisplay(7, 0, 0, 320, 200, true);
        Platform::InstallBackends(m_spScreen, m_spScreen);
        m_spData->m_nDemoPort = OrluneFreeTcpPort();
    }
    void TearDown() override {
        ConnectorFixture::TearDown();
        Platform::Cursor::Show(true);
        Platform::InstallBackends(nullptr, nullptr);
    }

    std::shared_ptr<COrluneMessageDemoStart> DemoStart(std::uint8_t displayIndex) const {
        auto start = std::make_shared<COrluneMessageDemoStart>();
        start->m_nDemoId = kDemoId;
        start->m_nDisplayOption = IDemoData::eWindow;
        start->m_nDisplayIndex = displayIndex;
        return start;
    }

    // A marker on the student's own channel, and the wait for it: whatever
    // the teacher sent the student before has arrived by then.
    bool Marked(std::size_t index) {
        CScriptedStudent& student = Student(index);
        const std::size_t before = student.CommandsOn(student.User()).size();
        return m_spConnector->SendData(MakeUsers({student.User()}), std::make_shared<COrluneMessageDataContainer>()) &&
               student.Indications().WaitFor(
                   [&](const Messages&) { return student.CommandsOn(student.User()).size() > before; });
    }

    // Once the student at index has the demo's start, its own demo receiver
    // (with that socket time-out) connects to the running demo; true once it
    // showed a first frame.
    bool ReceiveTheDemo(std::size_t index, const std::shared_ptr<CFrameCounter>& counter, std::uint32_t socketTimeout,
                        std::shared_ptr<COrluneDemoReceiverEngine>& receiver) {
        CScriptedStudent& student = Student(index);
        if (!student.Indications().WaitFor(
                [&](const Messages&) { return student.CommandsOn(kFirstChannel).size() == 1; })) {
            return false;
        }
        receiver = std::make_shared<COrluneDemoReceiverEngine>(student.User(), OrluneLoopbackIp(),
                                                               m_spData->m_nDemoPort, kDemoId);
        receiver->Advise(counter);
        receiver->SetSocketTimeout(socketTimeout);
        return receiver->Start() && counter->WaitForFrame();
    }

    std::shared_ptr<Platform::DisplaySynthetic> m_spScreen = std::make_shared<Platform::DisplaySynthetic>();
};

TEST_F(ConnectorPictures, StudentsJoinADemoOnlyOnceItsSenderListens) {
    ASSERT_TRUE(Connect());
    const std::uint16_t demoPort = m_spData->m_nDemoPort;
    auto listeningAtAdmit = std::make_shared<std::atomic<int>>(0);
    CScriptedStudent::Options options;
    options.m_onAdmit = [demoPort, listeningAtAdmit] { *listeningAtAdmit += Listens(demoPort) ? 1 : -100; };
    ASSERT_TRUE(AddStudents(2, options));
    ASSERT_TRUE(m_spConnector->StartCommand(orlune::eFeatureDemo, MakeUsers(UserIds(0, 2)), DemoStart(0)));
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(Student(i).Indications().WaitFor(
            [&](const Messages&) { return Student(i).CommandsOn(kFirstChannel).size() == 1; }));
        const auto start = As<COrluneMessageDemoStart>(Student(i).CommandsOn(kFirstChannel).front());
        ASSERT_TRUE(start);
        EXPECT_EQ(start->m_nDemoId, kDemoId);
        EXPECT_EQ(start->m_nSenderPort, demoPort);
        EXPECT_EQ(start->m_nDisplayOption, IDemoData::eWindow);
    }
    EXPECT_EQ(listeningAtAdmit->load(), 2);
    // The engine's start announcement is the connector's: it never reaches
    // the controller.
    EXPECT_EQ(m_spController->m_log.Count(orlune::eEventGlobal), 0u);

    // The last students stopped: the sender goes with them.
    ASSERT_TRUE(m_spConnector->StopCommand(orlune::eFeatureDemo, MakeUsers(UserIds(0, 2))));
    EXPECT_FALSE(Listens(demoPort));
    ASSERT_TRUE(Student(0).Indications().WaitFor(
        [&](const Messages&) { return Student(0).CommandsOn(kFirstChannel).size() == 2; }));
    EXPECT_EQ(Student(0).CommandsOn(kFirstChannel).back()->GetMsgType(), orlune::eDemoStop);
}

// A student whose receiver stops while the demo runs and the student stays
// (it could not show the screen): the teacher's side hears that this
// student's demo connection ended, in the student's name, and the other
// student is not named.
TEST_F(ConnectorPictures, AStudentWhoseDemoReceiverStopsIsNamedToTheController) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AddStudents(2));
    ASSERT_TRUE(m_spConnector->StartCommand(orlune::eFeatureDemo, MakeUsers(UserIds(0, 2)), DemoStart(0)));
    auto counter = std::make_shared<CFrameCounter>();
    std::shared_ptr<COrluneDemoReceiverEngine> receiver;
    ASSERT_TRUE(ReceiveTheDemo(0, counter, 10, receiver));
    ASSERT_TRUE(receiver->Stop());
    const auto endedFor = [](const Messages& messages, std::uint16_t user) {
        return std::any_of(messages.begin(), messages.end(), [user](const MessagePtr& message) {
            const auto error = As<COrluneEventNetworkError>(message);
            return error && error->m_eErrorSource == orlune::eDemoEngine && error->m_nGeneratorUserId == user;
        });
    };
    ASSERT_TRUE(m_spController->m_log.WaitFor(
        [&](const Messages& messages) { return endedFor(messages, Student(0).User()); }, std::chrono::seconds(60)));
    EXPECT_FALSE(endedFor(m_spController->m_log.Snapshot(), Student(1).User()));
    EXPECT_EQ(m_spController->m_log.Count(orlune::eEventStudentLeave), 0u);
    ASSERT_TRUE(m_spConnector->StopCommand(orlune::eFeatureDemo, MakeUsers(UserIds(0, 2))));
}

TEST_F(ConnectorPictures, ADisplayIndexBeyondTheActiveDisplaysRefusesTheDemo) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AddStudents(1));
    EXPECT_FALSE(m_spConnector->StartCommand(orlune::eFeatureDemo, MakeUsers({Student(0).User()}), DemoStart(1)));
    EXPECT_FALSE(Listens(m_spData->m_nDemoPort));
    EXPECT_FALSE(m_spConnector->StartCommand(orlune::eFeatureDemo, MakeUsers({Student(0).User()}),
                                             COrluneMessageFactory::CreateMessage(orlune::eBlankScreenImage)));
    ASSERT_TRUE(Marked(0));
    EXPECT_TRUE(Student(0).AdmitsNamingMe().empty());
    // A later sound start works: nothing of the refused ones was kept.
    ASSERT_TRUE(m_spConnector->StartCommand(orlune::eFeatureDemo, MakeUsers({Student(0).User()}), DemoStart(0)));
    ASSERT_TRUE(Student(0).Indications().WaitFor(
        [&](const Messages&) { return Student(0).CommandsOn(kFirstChannel).size() == 1; }));
}

// A teacher screen the tiles cannot cover (more than 127 tiles of 64 a
// side) would stream nothing while the demo looks running: its demo is
// refused, and the teacher's start fails. The widest that fits still runs.
TEST_F(ConnectorPictures, AScreenBeyondTheTileGridRefusesTheDemo) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AddStudents(1));
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
    };
    const Case refused[] = {{10240, 64}, {64, 8129}, {8129, 64}};
    for (const Case& c : refused) {
        m_spScreen->AddDisplay(8, 320, 0, c.width, c.height);
        EXPECT_FALSE(m_spConnector->StartCommand(orlune::eFeatureDemo, MakeUsers({Student(0).User()}), DemoStart(1)))
            << c.width << " x " << c.height;
        EXPECT_FALSE(Listens(m_spData->m_nDemoPort));
        m_spScreen->RemoveDisplay(8);
    }
    ASSERT_TRUE(Marked(0));
    EXPECT_TRUE(Student(0).CommandsOn(kFirstChannel).empty());
    m_spScreen->AddDisplay(8, 320, 0, 8128, 64);
    ASSERT_TRUE(m_spConnector->StartCommand(orlune::eFeatureDemo, MakeUsers({Student(0).User()}), DemoStart(1)));
    ASSERT_TRUE(Student(0).Indications().WaitFor(
        [&](const Messages&) { return Student(0).CommandsOn(kFirstChannel).size() == 1; }));
    ASSERT_TRUE(m_spConnector->StopCommand(orlune::eFeatureDemo, MakeUsers({Student(0).User()})));
}

// The teacher's display is resized while the demo runs, to 130 tiles of 64
// wide: the sender tells the controller, once, and from then on grabs and
// sends nothing, so that the student's receiver, which had frames every
// tick, times out for silence. The controller's stop still ends the demo
// for the student and the sender.
TEST_F(ConnectorPictures, AScreenThatGrowsBeyondTheTileGridMidDemoStopsTheSendingAndIsReportedOnce) {
    COrluneLogCapture log;
    ASSERT_TRUE(log.IsCapturing());
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AddStudents(1));
    ASSERT_TRUE(m_spConnector->StartCommand(orlune::eFeatureDemo, MakeUsers({Student(0).User()}), DemoStart(0)));
    auto counter = std::make_shared<CFrameCounter>();
    std::shared_ptr<COrluneDemoReceiverEngine> receiver;
    ASSERT_TRUE(ReceiveTheDemo(0, counter, 2, receiver));

    m_spScreen->RemoveDisplay(7);
    m_spScreen->AddDisplay(7, 0, 0, 130 * 64, 64, true);
    const auto reports = [](const Messages& messages) {
        return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(), [](const MessagePtr& message) {
            const auto event = As<COrluneEventGlobal>(message);
            return event && event->nType == 4;
        }));
    };
    ASSERT_TRUE(m_spController->m_log.WaitFor([&](const Messages& messages) { return reports(messages) > 0; },
                                              std::chrono::seconds(60)));
    ASSERT_TRUE(counter->WaitForSilence());
    EXPECT_EQ(reports(m_spController->m_log.Snapshot()), 1u);
    // The grown screen was grabbed once: later ticks no longer try it.
    EXPECT_EQ(log.CountContaining("ERROR", "the picture cannot be cut into tiles."), 1u);
    EXPECT_EQ(log.CountContaining("WARNING", "the screen grew to 8320 x 64, too large to send as a demo"), 1u);
    EXPECT_TRUE(receiver->Stop());

    const std::size_t before = Student(0).CommandsOn(kFirstChannel).size();
    ASSERT_TRUE(m_spConnector->StopCommand(orlune::eFeatureDemo, MakeUsers({Student(0).User()})));
    EXPECT_FALSE(Listens(m_spData->m_nDemoPort));
    ASSERT_TRUE(Student(0).Indications().WaitFor(
        [&](const Messages&) { return Student(0).CommandsOn(kFirstChannel).size() == before + 1; }));
    EXPECT_EQ(Student(0).CommandsOn(kFirstChannel).back()->GetMsgType(), orlune::eDemoStop);
    EXPECT_EQ(reports(m_spController->m_log.Snapshot()), 1u);
}

TEST_F(ConnectorPictures, ADisplayOptionChangeReachesTheViewersAndLateJoinersGetTheStart) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AddStudents(3));
    ASSERT_TRUE(m_spConnector->StartCommand(orlune::eFeatureDemo, MakeUsers(UserIds(0, 2)), DemoStart(0)));
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(Student(i).Indications().WaitFor(
            [&](const Messages&) { return Student(i).CommandsOn(kFirstChannel).size() == 1; }));
    }
    auto change = std::make_shared<COrluneMessageDemoSetPreferences>();
    change->m_nDisplayOption = IDemoData::eFullScreen;
    ASSERT_TRUE(m_spConnector->StartCommand(orlune::eFeatureDemo, MakeUsers(UserIds(0, 3)), change));
    ASSERT_TRUE(Student(2).Indications().WaitFor(
        [&](const Messages&) { return Student(2).CommandsOn(kFirstChannel).size() == 1; }));
    const auto late = As<COrluneMessageDemoStart>(Student(2).CommandsOn(kFirstChannel).front());
    ASSERT_TRUE(late);
    EXPECT_EQ(late->m_nDisplayOption, IDemoData::eFullScreen);
    EXPECT_EQ(late->m_nDemoId, kDemoId);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(Marked(i));
    }
    EXPECT_EQ(TypesOf(Student(2).CommandsOn(kFirstChannel)), std::vector<int>{orlune::eDemoStart});
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(TypesOf(Student(i).CommandsOn(kFirstChannel)),
                  (std::vector<int>{orlune::eDemoStart, orlune::eDemoSetPreferences}));
        EXPECT_EQ(Student(i).AdmitsNamingMe().size(), 1u);
    }
}

TEST_F(ConnectorPictures, TheShowcaseStartsInTwoStepsAndEndsWithItsPresenter) {
    ASSERT_TRUE(Connect());
    CScriptedStudent::Options manual;
    manual.m_bConfirm = false;
    ASSERT_TRUE(AddStudents(4, manual));
    CScriptedStudent& early = Student(0);
    CScriptedStudent& presenter = Student(1);
    CScriptedStudent& late = Student(2);
    CScriptedStudent& latest = Student(3);
    // The presenter's screen sender, as far as the teacher's receiver sees it.
    COrluneTestTcpPeer screen;
    auto showcase = std::make_shared<COrluneMessageShowcaseStart>();
    showcase->m_nIpAddress = OrluneLoopbackIp();
    showcase->m_nPort = screen.Port();
    showcase->m_eDisplayOption = IDemoData::eWindow;
    showcase->m_nDemoId = 0;
    showcase->m_nSourceMCSId = presenter.User();
    ASSERT_TRUE(m_spConnector->StartCommand(orlune::eFeatureShowcase, MakeUsers(UserIds(0, 4)), showcase));
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(Student(i).Wire().WaitFor([&](const Messages&) { return Student(i).JoinsOf(kFirstChannel) == 1; }));
    }
    const auto waitShowcase = [&](CScriptedStudent& student, std::size_t count) {
        return student.Indications().WaitFor(
            [&](const Messages&) { return student.CommandsOn(kFirstChannel).size() == count; });
    };
    // The viewer confirms; once its marker reached the controller, the
    // teacher has handled the confirmation.
    const auto confirmed = [&](CScriptedStudent& viewer) {
        return viewer.Confirm(kFirstChannel) && viewer.SendMarker() &&
               m_spController->m_log.WaitFor([&](const Messages& messages) {
                   return std::any_of(messages.begin(), messages.end(), [&](const MessagePtr& message) {
                       const auto marker = As<COrluneMessageDataContainer>(message);
                       return marker && marker->GetMCSId() == viewer.User();
                   });
               });
    };

    // Viewers before the presenter's screen sender listens are remembered,
    // whether they confirm before the presenter joined or after: a viewer
    // sent the start now would find nothing to connect to. The presenter's
    // first confirmation gets it the showcase.
    ASSERT_TRUE(confirmed(early));
    ASSERT_TRUE(presenter.Confirm(kFirstChannel));
    ASSERT_TRUE(waitShowcase(presenter, 1));
    ASSERT_TRUE(confirmed(late));
    ASSERT_TRUE(Marked(0));
    ASSERT_TRUE(Marked(2));
    EXPECT_TRUE(early.CommandsOn(kFirstChannel).empty());
    EXPECT_TRUE(late.CommandsOn(kFirstChannel).empty());
    EXPECT_EQ(m_spController->m_log.Count(orlune::eDemoStart), 0u);

    // The second confirmation: the teacher's receiver connects to the
    // presenter, the controller is told to show it, the remembered viewers
    // are sent the showcase, and a viewer from now on gets it at once.
    ASSERT_TRUE(presenter.Confirm(kFirstChannel));
    ASSERT_TRUE(screen.Accept());
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(screen.Read(11, bytes));
    const std::uint32_t size = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<std::uint32_t>(bytes[7]) << 24;
    ASSERT_TRUE(size >= 11 && size < 64);
    ASSERT_TRUE(screen.Read(size - 11, bytes));
    const auto request = As<COrluneMessageConnectRequest>(COrluneMessageFactory::CreateMessage(bytes, size));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->m_nSourceId, kTeacherUser);
    EXPECT_EQ(request->m_nTargetId, 0u);
    ASSERT_TRUE(waitShowcase(early, 1));
    ASSERT_TRUE(waitShowcase(late, 1));
    ASSERT_TRUE(latest.Confirm(kFirstChannel));
    ASSERT_TRUE(waitShowcase(latest, 1));
    ASSERT_TRUE(m_spController->m_log.WaitFor([](const Messages& messages) {
        return std::any_of(messages.begin(), messages.end(), As<COrluneMessageDemoStart>);
    }));
    for (const auto& message : m_spController->m_log.Snapshot()) {
        if (const auto start = As<COrluneMessageDemoStart>(message)) {
            EXPECT_EQ(start->m_nDisplayOption, IDemoData::eWindow);
        }
    }

    // The presenter dismissed: the showcase ends for everybody, and the
    // controller hears of the end of the picture before anything else.
    const std::size_t before = m_spController->m_log.Snapshot().size();
    ASSERT_TRUE(m_spConnector->Dismiss(presenter.User(), orlune::eDismissGeneric));
    const Messages after = m_spController->m_log.Snapshot();
    ASSERT_GT(after.size(), before);
    EXPECT_EQ(after[before]->GetMsgType(), orlune::eDemoStop);
    for (CScriptedStudent* viewer : {&early, &late, &latest}) {
        ASSERT_TRUE(waitShowcase(*viewer, 2));
        EXPECT_EQ(viewer->CommandsOn(kFirstChannel).back()->GetMsgType(), orlune::eShowcaseStop);
    }
    std::vector<std::uint8_t> rest;
    EXPECT_TRUE(screen.ReadToEnd(rest));
}

// The showcase receiver shows a presenter's screen whatever the teacher's
// own (320 x 200 here). Each geometry is followed by a frame end and a
// numbered cursor, so that every case is over before the next one.
TEST_F(ConnectorPictures, TheShowcaseShowsEveryRealScreenScaledToTheTeachers) {
    ASSERT_TRUE(Connect());
    CScriptedStudent::Options manual;
    manual.m_bConfirm = false;
    ASSERT_TRUE(AddStudents(1, manual));
    CScriptedStudent& presenter = Student(0);
    COrluneTestTcpPeer screen;
    auto showcase = std::make_shared<COrluneMessageShowcaseStart>();
    showcase->m_nIpAddress = OrluneLoopbackIp();
    showcase->m_nPort = screen.Port();
    showcase->m_eDisplayOption = IDemoData::eWindow;
    showcase->m_nSourceMCSId = presenter.User();
    ASSERT_TRUE(m_spConnector->StartCommand(orlune::eFeatureShowcase, MakeUsers({presenter.User()}), showcase));
    ASSERT_TRUE(presenter.Wire().WaitFor([&](const Messages&) { return presenter.JoinsOf(kFirstChannel) == 1; }));
    // Joined, then streaming: the teacher's receiver connects.
    ASSERT_TRUE(presenter.Confirm(kFirstChannel));
    ASSERT_TRUE(presenter.Indications().WaitFor(
        [&](const Messages&) { return presenter.CommandsOn(kFirstChannel).size() == 1; }));
    ASSERT_TRUE(presenter.Confirm(kFirstChannel));
    ASSERT_TRUE(screen.Accept());
    struct Case {
        std::uint16_t width;
        std::uint16_t height;
        bool shown;
    };
    // Every real screen is shown scaled to fit the teacher's, however much
    // larger; a geometry of no real screen (a frame of 256 MiB and more) is
    // not, and the next real one is shown again.
    const std::vector<Case> cases = {
        {320, 200, true},   {3840, 2160, true},  {7680, 4320, true},
        {1920, 1080, true}, {8192, 8192, false}, {1280, 720, true},
    };
    std::size_t frames = 0;
    std::int16_t marker = 0;
    for (const auto& c : cases) {
        const auto probe = orlune::test::DemoGeometryProbe(c.width, c.height, ++marker);
        for (const auto& bytes : probe) {
            ASSERT_TRUE(screen.Write(bytes));
        }
        const auto numbered = [&](const Messages& messages) {
            return std::any_of(messages.begin(), messages.end(), [&](const MessagePtr& m) {
                const auto cursor = As<COrluneMessageDemoMoveCursor>(m);
                return cursor && cursor->m_nXPosition == marker;
            });
        };
        // A real sender sends its cursor at least once a second, whatever
        // the receiver makes of it; this one does as well while a large
        // frame is joined and handed on, which under load can take longer
        // than the receiver gives a sender that falls silent.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool bSeen = false;
        while (!(bSeen = m_spController->m_log.WaitFor(numbered, std::chrono::seconds(1))) &&
               std::chrono::steady_clock::now() < deadline) {
            ASSERT_TRUE(screen.Write(probe.back()));
        }
        ASSERT_TRUE(bSeen) << c.width << " x " << c.height << ": the numbered cursor never came";
        frames += c.shown ? 1 : 0;
        EXPECT_EQ(m_spController->m_log.Count(orlune::eEventUpdateFrame), frames) << c.width << " x " << c.height;
    }
}

// What a host that never joined provokes at will reaches the log a few
// lines at a time. Every burst ends in connections the teacher closes, so
// that all of it has been handled when the lines are counted.
TEST_F(ConnectorPictures, LinesAHostThatNeverJoinedProvokesAreLoggedAFewAtATime) {
    ASSERT_TRUE(Connect());
    constexpr int kBurst = 40;
    const auto closedByTheTeacher = [](COrluneTestTcpPeer& peer) {
        std::vector<std::uint8_t> rest;
        return peer.ReadToEnd(rest);
    };
    // The picture port's lines share one limit: a burst that follows
    // another within its period may find it spent.
    struct Trigger {
        const char* name;
        const char* line;
        bool freshLimit;
        std::function<void()> burst;
    };
    const Trigger triggers[] = {
        // A connection not yet admitted that sends anything but the start
        // of a picture is closed at its first frame.
        {"messages that are no pictures on the picture port", "that is not admitted sent a frame of", true,
         [&] {
             for (int n = 0; n < kBurst; ++n) {
                 const auto peer = PictureConnection(m_spData->m_nThumbnailPort);
                 ASSERT_TRUE(peer);
                 ASSERT_TRUE(peer->Write(orlune::test::SaveToBytes(COrluneMessageDemoFrameEnd())));
                 ASSERT_TRUE(closedByTheTeacher(*peer));
             }
         }},
        {"pictures in the name of an id that is no link of theirs", "which is not that address's classroom link", false,
         [&] {
             for (int n = 0; n < kBurst; ++n) {
                 const auto peer = PictureConnection(m_spData->m_nThumbnailPort);
                 ASSERT_TRUE(peer);
                 ASSERT_TRUE(peer->Write(ThumbnailOf(77)));
                 ASSERT_TRUE(closedByTheTeacher(*peer));
             }
         }},
        {"links beyond the cap of one address on the multipoint port", "have not joined yet", true,
         [&] {
             std::vector<std::unique_ptr<COrluneTestTcpPeer>> held;
             // Sixteen: the most links one address may hold that have not joined.
             constexpr std::size_t kPerAddress = 16;
             for (std::size_t n = 0; n < kPerAddress; ++n) {
                 held.push_back(std::make_unique<COrluneTestTcpPeer>());
                 ASSERT_TRUE(held.back()->ConnectTo(m_spData->m_nConnectorPort));
             }
             // Links count against their address's bound once five seconds old.
             EXPECT_FALSE(held.back()->WaitReadable(std::chrono::milliseconds(5100))) << "closed";
             int closed = 0;
             for (int n = 0; n < kBurst; ++n) {
                 COrluneTestTcpPeer peer;
                 ASSERT_TRUE(peer.ConnectTo(m_spData->m_nConnectorPort));
                 closed += closedByTheTeacher(peer) ? 1 : 0;
             }
             // The held links may not all have been counted when the first
             // of the burst came.
             EXPECT_GE(closed, kBurst - static_cast<int>(kPerAddress));
         }},
    };
    for (const auto& trigger : triggers) {
        COrluneLogCapture capture;
        trigger.burst();
        const std::size_t lines = capture.CountContaining("WARNING", trigger.line);
        EXPECT_GE(lines, trigger.freshLimit ? 1u : 0u) << trigger.name;
        EXPECT_LE(lines, kLimitedLinesPerPeriod) << trigger.name;
    }
}

// A host at another address opens a picture connection, claims a joined
// student's id before the student's own connection does, then resets it:
// the claim is refused, so the student neither loses its id nor its place.
TEST_F(ConnectorPictures, APictureConnectionFromAnotherAddressCannotSpeakForAStudent) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AddStudents(1));
    const std::uint16_t victim = Student(0).User();
    const std::uint32_t forgerAddress = htonl(0x7F000002);

    const auto forger = PictureConnection(m_spData->m_nThumbnailPort, "127.0.0.2");
    ASSERT_TRUE(forger);
    ASSERT_TRUE(forger->Write(ThumbnailOf(victim)));
    std::vector<std::uint8_t> rest;
    EXPECT_TRUE(forger->ReadToEnd(rest, std::chrono::seconds(10))) << "the forged claim closes the connection";
    forger->Reset();

    // The student's own connection binds its id and its pictures arrive.
    const auto own = PictureConnection(m_spData->m_nThumbnailPort);
    ASSERT_TRUE(own);
    for (std::size_t sent = 1; sent <= 2; ++sent) {
        ASSERT_TRUE(own->Write(ThumbnailOf(victim)));
        ASSERT_TRUE(m_spController->m_log.WaitFor(
            [&](const Messages& messages) { return ThumbnailsFrom(messages, victim, OrluneLoopbackIp()) == sent; }));
    }
    ASSERT_TRUE(Marked(0));
    const Messages log = m_spController->m_log.Snapshot();
    EXPECT_EQ(ThumbnailsFrom(log, victim, forgerAddress), 0u);
    EXPECT_EQ(m_spController->m_log.Count(orlune::eEventStudentLeave), 0u);
    EXPECT_EQ(Student(0).DisconnectReason(), 0u);
}

// A failure reported on a picture connection that names a joined student
// costs the student nothing, whether the connection came from elsewhere or
// from the student's own address.
TEST_F(ConnectorPictures, AFailedPictureConnectionCountsOnlyFromTheStudentsAddress) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AddStudents(1));
    const auto failure = [&](std::uint32_t address) {
        auto error = std::make_shared<COrluneEventNetworkError>();
        error->m_eErrorSource = orlune::eThumbnailsEngine;
        error->m_eErrorCategory = orlune::eReceive;
        error->m_nGeneratorUserId = Student(0).User();
        error->m_nRemoteAddress = address;
        return error;
    };
    for (const std::uint32_t elsewhere : {htonl(0x7F000002), 0u}) {
        m_spConnector->OnGlobalEventReceived(failure(elsewhere));
    }
    ASSERT_TRUE(Marked(0));
    EXPECT_EQ(m_spController->m_log.Count(orlune::eEventStudentLeave), 0u);
    EXPECT_EQ(Student(0).DisconnectReason(), 0u);

    // Nor does the student's own: it opens its picture connection again,
    // and its classroom link stays.
    m_spConnector->OnGlobalEventReceived(failure(OrluneLoopbackIp()));
    ASSERT_TRUE(Marked(0));
    EXPECT_EQ(m_spController->m_log.Count(orlune::eEventStudentLeave), 0u);
    EXPECT_EQ(Student(0).DisconnectReason(), 0u);
}

// A process on the student's computer claims the student's id on a picture
// connection of its own, and comes back whenever it is closed: while the
// student's own connection stands, none of its pictures reach the teacher.
// Once the student's connection is lost, the new one the student opens takes
// its pictures over, and the student stays.
TEST_F(ConnectorPictures, AStudentsPicturesPassToAnotherConnectionOnlyOnceItsOwnIsLost) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AddStudents(1));
    const std::uint16_t user = Student(0).User();
    constexpr std::uint8_t kFake = 0x5A;
    const auto fakes = [&] {
        const Messages messages = m_spController->m_log.Snapshot();
        return std::count_if(messages.begin(), messages.end(), [&](const MessagePtr& message) {
            const auto thumbnail = As<COrluneMessageFrameSend>(message);
            return thumbnail && thumbnail->m_nMCSId == user && thumbnail->m_spImageBuffer &&
                   thumbnail->m_spImageBuffer->GetLength() != 0 && thumbnail->m_spImageBuffer->GetData()[0] == kFake;
        });
    };
    const auto own = PictureConnection(m_spData->m_nThumbnailPort);
    ASSERT_TRUE(own);
    ASSERT_TRUE(own->Write(ThumbnailOf(user)));
    ASSERT_TRUE(m_spController->m_log.WaitFor(
        [&](const Messages& messages) { return ThumbnailsFrom(messages, user, OrluneLoopbackIp()) == 1; }));
    for (std::size_t sent = 2; sent <= 4; ++sent) {
        const auto fake = PictureConnection(m_spData->m_nThumbnailPort);
        ASSERT_TRUE(fake);
        ASSERT_TRUE(fake->Write(ThumbnailOf(user, kFake)));
        std::vector<std::uint8_t> rest;
        EXPECT_TRUE(fake->ReadToEnd(rest, std::chrono::seconds(10))) << "the claim closes the connection";
        ASSERT_TRUE(own->Write(ThumbnailOf(user)));
        ASSERT_TRUE(m_spController->m_log.WaitFor(
            [&](const Messages& messages) { return ThumbnailsFrom(messages, user, OrluneLoopbackIp()) == sent; }));
    }
    EXPECT_EQ(fakes(), 0);

    own->Reset();
    // The student's sender connects again at the teacher's next request
    // until its pictures arrive.
    std::unique_ptr<COrluneTestTcpPeer> fresh;
    EXPECT_TRUE(OrluneWaitUntil(
        [&] {
            fresh = PictureConnection(m_spData->m_nThumbnailPort);
            return fresh && fresh->Write(ThumbnailOf(user)) &&
                   m_spController->m_log.WaitFor(
                       [&](const Messages& messages) {
                           return ThumbnailsFrom(messages, user, OrluneLoopbackIp()) == 5;
                       },
                       std::chrono::seconds(1));
        },
        std::chrono::seconds(30)));
    ASSERT_TRUE(Marked(0));
    EXPECT_EQ(m_spController->m_log.Count(orlune::eEventStudentLeave), 0u);
    EXPECT_EQ(Student(0).DisconnectReason(), 0u);
}

}  // namespace
}  // namespace connector_test
