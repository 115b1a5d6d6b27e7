#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/post.hpp>

#include "IOrluneEntityInfo.h"
#include "OrluneAsioLayer.h"
#include "OrluneDiscoveryTestSupport.h"
#include "OrluneFakeDataRequest.h"
#include "OrluneLogCapture.h"
#include "OrluneMessageTeacherAnnounce.h"
#include "OrluneMessageTeacherLeaving.h"
#include "OrluneNetnsLab.h"
#include "OrlunePacketParser.h"
#include "OrluneSocketFactory.h"
#include "OrluneTeacherDiscoveryEngine.h"
#include "OrluneTestDatagramPort.h"
#include "RepositoryTransientManager.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kPort = 47311;  // inside the lab only
constexpr unsigned kTeacherHost = 0;
constexpr unsigned kObserverHost = 1;
constexpr auto kWatchdog = 10s;

std::uint16_t TypeOf(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() < 11 ? 0 : static_cast<std::uint16_t>(bytes[8] | (bytes[9] << 8));
}

class TeacherDiscoveryEngine : public testing::Test {
protected:
    void SetUp() override {
        m_spData->m_strMachineId = "TEACHER-MACHINE";
        m_spData->m_strMachineName = u"teacher";
        m_spData->m_nDiscoveryPort = kPort;
        m_spClassroom = MakeClassroom();
        m_spEngine = std::make_shared<COrluneTeacherDiscoveryEngine>(m_spData);
        m_spEngine->Advise(m_spSink);
    }

    void TearDown() override { m_spEngine->Stop(true); }

    // Tests that open sockets run in a lab of their own.
    bool MakeLab() {
        m_spLab = std::make_unique<COrluneNetnsLab>(2);
        return m_spLab->IsReady() && m_spLab->RunIn(kObserverHost, [&] { return m_observer.Bind(kPort); });
    }

    std::shared_ptr<IOrluneEntityClassroom> MakeClassroom() {
        std::shared_ptr<IOrluneEntityClassroom> classroom;
        EXPECT_TRUE(m_spRepository->CreateClassroom(classroom));
        classroom->SetName(u"Room 12");
        return classroom;
    }

    void AddAbsentStudent(const std::shared_ptr<IOrluneEntityClassroom>& classroom, std::uint32_t address) {
        std::shared_ptr<IOrluneEntityUser> student;
        ASSERT_TRUE(m_spRepository->CreateUser(student));
        student->SetId("S-" + std::to_string(address));
        std::dynamic_pointer_cast<IOrluneEntityInfo>(student)->SetIPAddress(address);
        ASSERT_TRUE(classroom->AddUser(student));
    }

    bool StartInLab(const std::shared_ptr<IOrluneEntityClassroom>& classroom) {
        // A start that deadlocked would never come back: wait under a watchdog.
        auto started = std::async(std::launch::async, [&] {
            return m_spLab->RunIn(kTeacherHost, [&] { return m_spEngine->Start(classroom); });
        });
        if (started.wait_for(kWatchdog) != std::future_status::ready) {
            ADD_FAILURE() << "Start did not return";
            std::abort();
        }
        return started.get();
    }

    // The types the observer got before a marker broadcast from the
    // teacher's host.
    std::vector<std::uint16_t> TypesBeforeMarker() {
        const std::vector<std::uint8_t> marker = {'m', 'a', 'r', 'k'};
        COrluneTestDatagramPort sender;
        EXPECT_TRUE(m_spLab->RunIn(
            kTeacherHost, [&] { return sender.SendTo(marker, COrluneNetnsLab::GetBroadcastAddress(), kPort); }));
        std::vector<std::uint16_t> types;
        const auto deadline = Clock::now() + kWatchdog;
        while (Clock::now() < deadline) {
            auto datagram = m_observer.Receive(500ms);
            if (datagram && datagram->bytes == marker) {
                return types;
            }
            if (datagram) {
                types.push_back(TypeOf(datagram->bytes));
            }
        }
        ADD_FAILURE() << "marker never arrived";
        return types;
    }

    std::optional<COrluneTestDatagramPort::Datagram> NextAnnounce() { return NextOfType(1); }

    std::optional<COrluneTestDatagramPort::Datagram> NextOfType(std::uint16_t type) {
        const auto deadline = Clock::now() + kWatchdog;
        while (Clock::now() < deadline) {
            auto datagram = m_observer.Receive(500ms);
            if (datagram && TypeOf(datagram->bytes) == type) {
                return datagram;
            }
        }
        return std::nullopt;
    }

    bool WaitClosed() {
        const auto deadline = Clock::now() + kWatchdog;
        while (m_spEngine->IsConnectionActive() && Clock::now() < deadline) {
            std::this_thread::yield();
        }
        return !m_spEngine->IsConnectionActive();
    }

    std::shared_ptr<COrluneFakeTeacherData> m_spData = std::make_shared<COrluneFakeTeacherData>();
    std::shared_ptr<CRepositoryTransientManager> m_spRepository = std::make_shared<CRepositoryTransientManager>();
    std::shared_ptr<IOrluneEntityClassroom> m_spClassroom;
    std::shared_ptr<COrluneRecordingClassroomSink> m_spSink = std::make_shared<COrluneRecordingClassroomSink>();
    std::shared_ptr<COrluneTeacherDiscoveryEngine> m_spEngine;
    std::unique_ptr<COrluneNetnsLab> m_spLab;
    COrluneTestDatagramPort m_observer;
};

#define ORLUNE_NEED_LAB()                                                                         \
    ORLUNE_SKIP_WITHOUT_PRIVATE_NETNS();                                                          \
    if (!MakeLab()) {                                                                             \
        GTEST_SKIP() << "namespace lab not available: " << (m_spLab ? m_spLab->GetReason() : ""); \
    }

TEST_F(TeacherDiscoveryEngine, StartWithoutAClassroomIsRefusedAndOpensNothing) {
    COrluneLogCapture capture;
    EXPECT_FALSE(m_spEngine->Start(nullptr));
    EXPECT_FALSE(m_spEngine->IsConnectionActive());
    EXPECT_EQ(capture.Count("ERROR", "COrluneTeacherDiscoveryEngine::Start - Invalid active classroom object."), 1u);
}

TEST_F(TeacherDiscoveryEngine, StopOfAnIdleEngineSucceeds) {
    COrluneLogCapture capture;
    EXPECT_TRUE(m_spEngine->Stop(false));
    EXPECT_TRUE(m_spEngine->Stop(true));
    EXPECT_EQ(capture.Count("INFO", "COrluneTeacherDiscoveryEngine::Stop() - no running socket"), 2u);
}

TEST_F(TeacherDiscoveryEngine, ADatagramThatDoesNotParseReachesNoSink) {
    auto socket = COrluneSocketFactory::CreateSocket(orlune::eMockSocket, orlune::eMockConnection);
    const std::vector<std::uint8_t> garbage = {'O', 'R', 'L', 'M', 0xFF, 0xFF, 0, 0, 1, 0, 1, 7};
    EXPECT_FALSE(m_spEngine->OnDataReceived(static_cast<std::uint32_t>(garbage.size()), garbage, socket));
    EXPECT_FALSE(m_spEngine->OnDataReceived(0, garbage, socket));
    EXPECT_TRUE(m_spSink->Discovery().empty());
}

TEST_F(TeacherDiscoveryEngine, ErrorsOtherThanSendFailuresChangeNothing) {
    for (auto category : {orlune::eBind, orlune::eReceive, orlune::eOpen}) {
        EXPECT_TRUE(m_spEngine->OnNetworkError(category, orlune::eConnectionRefused, "refused"));
    }
    EXPECT_FALSE(m_spEngine->IsConnectionActive());
}

TEST_F(TeacherDiscoveryEngine, ASecondStartIsRefusedAndTheRunningOneKeepsAnnouncing) {
    ORLUNE_NEED_LAB();
    ASSERT_TRUE(StartInLab(m_spClassroom));
    ASSERT_TRUE(NextAnnounce());
    COrluneLogCapture capture;
    EXPECT_FALSE(StartInLab(MakeClassroom()));
    EXPECT_EQ(
        capture.Count("WARNING", "COrluneTeacherDiscoveryEngine::Start - connection is still alive; stop it first"),
        1u);
    auto announce = NextAnnounce();
    ASSERT_TRUE(announce);
    std::shared_ptr<COrluneMessageBase> parsed;
    ASSERT_TRUE(COrlunePacketParser::ParsePacket(parsed, 0, static_cast<std::uint32_t>(announce->bytes.size()),
                                                 announce->bytes));
    EXPECT_EQ(static_cast<COrluneMessageTeacherAnnounce&>(*parsed).m_strClassroomId, m_spClassroom->GetId());
}

// The routing tables of a school: no gateway on the classroom's network,
// then the default route on a second link of the teacher's computer.
TEST_F(TeacherDiscoveryEngine, AnnouncesAndTheLeavingReachTheClassroomWithoutAGatewayAndWithOneElsewhere) {
    ORLUNE_NEED_LAB();
    for (const bool uplink : {false, true}) {
        if (uplink) {
            ASSERT_TRUE(m_spLab->AddUplink(kTeacherHost));
        }
        ASSERT_TRUE(StartInLab(m_spClassroom)) << "uplink " << uplink;
        for (int i = 0; i < 2; ++i) {
            const auto announce = NextAnnounce();
            ASSERT_TRUE(announce) << "uplink " << uplink << ", announce " << i;
            EXPECT_EQ(announce->nSender, COrluneNetnsLab::GetAddress(kTeacherHost));
        }
        EXPECT_TRUE(m_spEngine->Stop(false));
        const auto leaving = NextOfType(3);
        ASSERT_TRUE(leaving) << "uplink " << uplink;
        std::shared_ptr<COrluneMessageBase> parsed;
        ASSERT_TRUE(COrlunePacketParser::ParsePacket(parsed, 0, static_cast<std::uint32_t>(leaving->bytes.size()),
                                                     leaving->bytes));
        EXPECT_EQ(static_cast<COrluneMessageTeacherLeaving&>(*parsed).m_strClassroomId, m_spClassroom->GetId());
        EXPECT_TRUE(WaitClosed());
    }
}

// A classroom opened while one runs: the new start comes while the goodbye
// of the class before still goes out (its completion held back here by
// every worker of the I/O layer) and waits for it, rather than being
// refused with the socket the goodbye still holds.
TEST_F(TeacherDiscoveryEngine, AStartWhileTheGoodbyeGoesOutWaitsForItAndAnnouncesTheNewClassroom) {
    ORLUNE_NEED_LAB();
    ASSERT_TRUE(StartInLab(m_spClassroom));
    ASSERT_TRUE(NextAnnounce());
    COrluneLogCapture capture;
    // Holds every worker until released.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<unsigned> held{0};
    for (unsigned i = 0; i < COrluneAsioLayer::kWorkerThreadCount; ++i) {
        boost::asio::post(COrluneAsioLayer::GetInstance().GetIOService(), [released, &held] {
            ++held;
            released.wait();
        });
    }
    const auto deadline = Clock::now() + kWatchdog;
    while (held.load() < COrluneAsioLayer::kWorkerThreadCount && Clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_EQ(held.load(), COrluneAsioLayer::kWorkerThreadCount);
    EXPECT_TRUE(m_spEngine->Stop(false));
    // The goodbye's report waits for a worker: the socket is still open.
    EXPECT_TRUE(m_spEngine->IsConnectionActive());
    const auto next = MakeClassroom();
    next->SetName(u"Room 14");
    auto started = std::async(std::launch::async, [&] { return StartInLab(next); });
    // While the goodbye is held the start has nothing to start on: it is
    // still waiting a moment later (a refusal would have come at once).
    EXPECT_EQ(started.wait_for(300ms), std::future_status::timeout) << "the start did not wait for the goodbye";
    release.set_value();
    ASSERT_TRUE(started.get());
    EXPECT_EQ(capture.CountContaining("WARNING", "COrluneTeacherDiscoveryEngine::Start"), 0u);
    ASSERT_TRUE(NextOfType(3)) << "the goodbye of the class before";
    bool announced = false;
    for (int i = 0; i < 3 && !announced; ++i) {
        const auto announce = NextAnnounce();
        ASSERT_TRUE(announce);
        std::shared_ptr<COrluneMessageBase> parsed;
        ASSERT_TRUE(COrlunePacketParser::ParsePacket(parsed, 0, static_cast<std::uint32_t>(announce->bytes.size()),
                                                     announce->bytes));
        announced = static_cast<COrluneMessageTeacherAnnounce&>(*parsed).m_strClassroomId == next->GetId();
    }
    EXPECT_TRUE(announced);
}

TEST_F(TeacherDiscoveryEngine, APortTakenFailsTheStartWithoutTimerAndALaterStartWorks) {
    ORLUNE_NEED_LAB();
    auto blocker = std::make_unique<COrluneTestDatagramPort>();
    ASSERT_TRUE(m_spLab->RunIn(kTeacherHost, [&] { return blocker->Bind(kPort, false); }));

    COrluneLogCapture capture;
    EXPECT_FALSE(StartInLab(m_spClassroom));
    EXPECT_FALSE(m_spEngine->IsConnectionActive());
    EXPECT_EQ(capture.Count("ERROR", "COrluneTeacherDiscoveryEngine::Start - cannot listen on the discovery port."),
              1u);
    for (std::uint16_t type : TypesBeforeMarker()) {
        EXPECT_NE(type, 1) << "an announce went out";
    }
    EXPECT_TRUE(m_spEngine->Stop(false));

    blocker.reset();
    EXPECT_TRUE(StartInLab(m_spClassroom));
    EXPECT_TRUE(NextAnnounce());
}

TEST_F(TeacherDiscoveryEngine, ALeavingMessageThatCannotBeSentStillClosesTheSocket) {
    ORLUNE_NEED_LAB();
    auto classroom = MakeClassroom();
    ASSERT_TRUE(StartInLab(classroom));
    ASSERT_TRUE(NextAnnounce());
    classroom.reset();  // the engine holds it weakly: no leaving message can be built

    COrluneLogCapture capture;
    EXPECT_FALSE(m_spEngine->Stop(false));
    EXPECT_EQ(
        capture.Count("ERROR", "COrluneTeacherDiscoveryEngine::SendTeacherLeaving - classroom interface not found."),
        1u);
    EXPECT_TRUE(WaitClosed());
    EXPECT_TRUE(StartInLab(m_spClassroom));
}

TEST_F(TeacherDiscoveryEngine, LongNamesAreShortenedOnceAndTheAnnounceStillParses) {
    ORLUNE_NEED_LAB();
    m_spData->m_strMachineName = orlune::q_string(2000, u't');
    m_spClassroom->SetName(orlune::q_string(2000, u'r'));
    AddAbsentStudent(m_spClassroom, 0);

    COrluneLogCapture capture;
    ASSERT_TRUE(StartInLab(m_spClassroom));
    for (int i = 0; i < 2; ++i) {
        auto announce = NextAnnounce();
        ASSERT_TRUE(announce);
        EXPECT_LE(announce->bytes.size(), 1024u);
        std::shared_ptr<COrluneMessageBase> parsed;
        ASSERT_TRUE(COrlunePacketParser::ParsePacket(parsed, 0, static_cast<std::uint32_t>(announce->bytes.size()),
                                                     announce->bytes));
        const auto& received = static_cast<COrluneMessageTeacherAnnounce&>(*parsed);
        EXPECT_EQ(received.m_strMachineId, "TEACHER-MACHINE");
        EXPECT_EQ(received.m_strClassroomId, m_spClassroom->GetId());
        EXPECT_FALSE(received.m_strMachineName.empty());
    }
    m_spEngine->Stop(true);
    EXPECT_EQ(
        capture.Count("WARNING",
                      "COrluneTeacherDiscoveryEngine::SendTeacherAnnounce - names shortened to fit one datagram."),
        1u);
    // The student without an address costs a line per tick and is skipped.
    EXPECT_GE(capture.Count("ERROR", "COrluneTeacherDiscoveryEngine::SendTeacherConnectRequest - invalid IP address."),
              2u);
}

}  // namespace
