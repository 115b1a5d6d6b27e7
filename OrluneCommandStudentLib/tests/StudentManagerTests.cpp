// The student core's facade: its lifecycle without a network, a usage event
// through IBaseAnalytics reaching a loopback server, and, inside the private
// network namespace, classroom refresh and leaving a joined classroom on Stop.

#include <arpa/inet.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "AnalyticsTestServer.h"
#include "OrluneBaseConverter.h"
#include "OrluneDiscoveryTestSupport.h"
#include "OrluneFakeDataRequest.h"
#include "OrluneLogCapture.h"
#include "OrluneMessageDomainDisconnect.h"
#include "OrluneNetnsLab.h"
#include "OrluneTestDatagramPort.h"
#include "OrluneTestPorts.h"
#include "RepositoryTransientManager.h"
#include "StudentConnectorFixture.h"
#include "StudentControllerTestSink.h"
#include "StudentManager.h"

namespace {

using namespace std::chrono_literals;

// A student whose analytics is on, for hits that must reach the server.
class CAnalyticsStudentData : public COrluneFakeStudentData {
public:
    bool AreAnalyticsEnabled() const override { return m_bEnabled; }
    std::string GetAnalyticsClientId() const override { return "0A1B2C3D-0000-4000-8000-00000000CAFE"; }
    std::string GetAnalyticsTrackingId() const override { return "UA-1234-5"; }
    bool m_bEnabled = true;
};

class StudentManager : public testing::Test {
protected:
    std::shared_ptr<IStudentManager> Create(orlune::ClassroomManagerType eType = orlune::eClassroomManagerTransient,
                                            CStudentManagerSettings settings = {}) {
        return CreateStudentManager(m_spData, m_spSink, eType, m_spRepository, settings);
    }

    std::shared_ptr<COrluneFakeStudentData> m_spData = std::make_shared<COrluneFakeStudentData>();
    std::shared_ptr<CRecordingSink> m_spSink = std::make_shared<CRecordingSink>();
    std::shared_ptr<IOrluneClassroomManager> m_spRepository;
};

TEST_F(StudentManager, EveryControllerOperationBeforeStartAndAfterStopIsRefused) {
    auto manager = Create();
    ASSERT_TRUE(manager);
    COrluneLogCapture log;
    EXPECT_TRUE(manager->Stop());
    EXPECT_TRUE(manager->Stop());
    const std::uint8_t bytes[] = {1, 2, 3};
    EXPECT_FALSE(manager->JoinClassroom("physics"));
    EXPECT_FALSE(manager->LeaveClassroom());
    EXPECT_FALSE(manager->RequestConnection("ABCDEFGH"));
    EXPECT_FALSE(manager->SendData(7, bytes, sizeof(bytes)));
    for (const char* text : {"CStudentManager::JoinClassroom - invalid student controller.",
                             "CStudentManager::LeaveClassroom - invalid student controller.",
                             "CStudentManager::RequestConnection - invalid student controller.",
                             "CStudentManager::SendData - invalid student controller."}) {
        EXPECT_EQ(log.Count("ERROR", text), 1u) << text;
    }
}

TEST_F(StudentManager, TheRepositoryComesOutOrTheCallersValueStays) {
    auto manager = Create(orlune::eClassroomManagerTransient);
    ASSERT_TRUE(manager);
    EXPECT_TRUE(std::dynamic_pointer_cast<CRepositoryTransientManager>(m_spRepository));

    COrluneLogCapture log;
    const auto callers = std::make_shared<CRepositoryTransientManager>();
    m_spRepository = callers;
    auto without = Create(static_cast<orlune::ClassroomManagerType>(7));
    ASSERT_TRUE(without);
    EXPECT_EQ(m_spRepository, callers);
    EXPECT_EQ(log.Count("ERROR", "CStudentManager - can't create entity manager."), 1u);
}

TEST_F(StudentManager, AControllerThatDidNotStartIsDroppedAndTheNextStartTriesAgain) {
    // No discovery port: the controller's discovery cannot start.
    auto manager = Create();
    COrluneLogCapture log;
    EXPECT_FALSE(manager->Start());
    EXPECT_FALSE(manager->Start());
    EXPECT_FALSE(manager->LeaveClassroom());
    EXPECT_TRUE(manager->Stop());
    EXPECT_EQ(log.Count("ERROR", "COrluneStudentDiscoveryEngine::Start - cannot start without a valid port."), 2u);
    EXPECT_EQ(log.Count("ERROR", "CStudentManager::Start - the student controller did not start."), 2u);
    EXPECT_EQ(log.Count("ERROR", "CStudentManager::LeaveClassroom - invalid student controller."), 1u);
}

TEST_F(StudentManager, AnApplicationThatReleasedItsProviderGetsNoController) {
    auto manager = Create();
    m_spData.reset();
    COrluneLogCapture log;
    EXPECT_FALSE(manager->Start());
    EXPECT_FALSE(manager->Start());
    EXPECT_EQ(log.Count("ERROR", "CStudentController::Start - null student data."), 2u);
}

class StudentManagerAnalytics : public StudentManager {
protected:
    CStudentManagerSettings Settings() const {
        CStudentManagerSettings settings;
        settings.tracker.m_strServerUri = m_server.GetBaseUri();
        return settings;
    }
    static bool Hit(const std::shared_ptr<IStudentManager>& manager, const orlune::q_string& category) {
        // The application reaches the second interface by a cross-cast.
        const auto analytics = std::dynamic_pointer_cast<IBaseAnalytics>(manager);
        return analytics && analytics->RecordHitEvent(category, u"Join", u"Room 12", 3);
    }

    CAnalyticsTestServer m_server;
};

TEST_F(StudentManagerAnalytics, AHitThroughTheSecondInterfaceReachesTheServer) {
    auto data = std::make_shared<CAnalyticsStudentData>();
    m_spData = data;
    auto manager = Create(orlune::eClassroomManagerTransient, Settings());
    ASSERT_TRUE(Hit(manager, u"Classroom"));
    ASSERT_TRUE(m_server.WaitForRequests(1));
    const auto requests = m_server.GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].m_strMethod, "POST");
    EXPECT_EQ(requests[0].m_strTarget, "/collect");
    EXPECT_NE(requests[0].m_strBody.find("ec=Classroom&ea=Join&el=Room%2012&ev=3"), std::string::npos)
        << requests[0].m_strBody;
}

TEST_F(StudentManagerAnalytics, WithAnalyticsOffAHitSucceedsAndSendsNothing) {
    auto off = std::make_shared<CAnalyticsStudentData>();
    off->m_bEnabled = false;
    m_spData = off;
    auto silent = Create(orlune::eClassroomManagerTransient, Settings());
    EXPECT_TRUE(Hit(silent, u"Silent"));
    // A marker from a manager with analytics on is the only request.
    m_spData = std::make_shared<CAnalyticsStudentData>();
    auto marker = Create(orlune::eClassroomManagerTransient, Settings());
    ASSERT_TRUE(Hit(marker, u"Marker"));
    ASSERT_TRUE(m_server.WaitForRequests(1));
    silent.reset();
    marker.reset();  // waits for its request to end
    const auto requests = m_server.GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].m_strBody.find("ec=Marker"), std::string::npos);
}

// ---- inside the private network namespace: discovery listens for real.

// Sends a teacher announce of an open-enrolment classroom to the student on
// this host at its discovery port, from 127.0.0.1.
bool AnnounceClassroom(const std::string& strId, std::uint16_t nDiscoveryPort) {
    const auto bytes = COrluneWireBytes()
                           .U32(0x8000)
                           .Str("TEACHER")
                           .WStr(u"teacher")
                           .Str(strId)
                           .WStr(u"Physics")
                           .AppInfo("1.0.7", 7, 2, 0)
                           .Message(1, 1);
    COrluneTestDatagramPort port;
    return port.SendTo(bytes, htonl(INADDR_LOOPBACK), nDiscoveryPort);
}

class StudentManagerInClassroom : public orlune::test::StudentConnectorTest {
protected:
    void SetUp() override {
        if (!orlune::test::InPrivateNetns()) {
            GTEST_SKIP() << "needs the private network namespace of the test command: run it under "
                            "scripts/netns-run (ORLUNE_TEST_NETNS=1)";
        }
        StudentConnectorTest::SetUp();
        // Tests run side by side in one namespace: a port shared by two of
        // them would hand one test's announce to the other's student.
        m_spData->m_nDiscoveryPort = OrluneFreeUdpPort();
    }
    void TearDown() override {
        m_spManager.reset();
        if (orlune::test::InPrivateNetns()) {
            StudentConnectorTest::TearDown();
        }
    }

    void Make(CStudentManagerSettings settings = {}) {
        m_spManager =
            CreateStudentManager(m_spData, m_spSink, orlune::eClassroomManagerTransient, m_spRepository, settings);
        ASSERT_TRUE(m_spManager);
    }

    bool Announce(const std::string& strId) const { return AnnounceClassroom(strId, m_spData->m_nDiscoveryPort); }

    std::shared_ptr<CRecordingSink> m_spSink = std::make_shared<CRecordingSink>();
    std::shared_ptr<IOrluneClassroomManager> m_spRepository;
    std::shared_ptr<IStudentManager> m_spManager;
};

TEST_F(StudentManagerInClassroom, StartTwiceThenStopAndStartAgainWithAFreshController) {
    Make();
    COrluneLogCapture log;
    ASSERT_TRUE(m_spManager->Start());
    ASSERT_TRUE(m_spManager->Start());
    ASSERT_TRUE(m_spManager->Stop());
    ASSERT_TRUE(m_spManager->Start());
    // The fresh controller hears announces again.
    ASSERT_TRUE(Announce("physics"));
    ASSERT_TRUE(m_spSink->WaitFor("Available:physics"));
    ASSERT_TRUE(m_spManager->Stop());
    EXPECT_EQ(log.Count("INFO", "StudentController stopped successfully."), 2u);
}

// Another program (a copy of the application still ending after a user
// switch) holds the discovery port when the student starts: the student
// starts all the same, and lists a classroom once that program lets the port
// go, as a teacher announcing every 2 s finds it.
TEST_F(StudentManagerInClassroom, ADiscoveryPortHeldAtStartIsTakenOnceFreeAndTheClassroomListed) {
    COrluneTestDatagramPort otherProgram;
    ASSERT_TRUE(otherProgram.Bind(m_spData->m_nDiscoveryPort, false));
    Make();
    ASSERT_TRUE(m_spManager->Start());
    otherProgram.Close();

    const auto watchdog = std::chrono::steady_clock::now() + 90s;
    bool listed = false;
    while (!listed && std::chrono::steady_clock::now() < watchdog) {
        ASSERT_TRUE(Announce("physics"));
        listed = m_spSink->WaitFor("Available:physics", 2s);
    }
    EXPECT_TRUE(listed);
    ASSERT_TRUE(m_spManager->Stop());
}

TEST_F(StudentManagerInClassroom, ReleasingAStartedManagerStopsItsController) {
    Make();
    COrluneLogCapture log;
    ASSERT_TRUE(m_spManager->Start());
    m_spManager.reset();
    EXPECT_EQ(log.Count("INFO", "StudentController stopped successfully."), 1u);
}

TEST_F(StudentManagerInClassroom, AStopDuringALongPauseEndsTheRefreshThreadAtOnce) {
    CStudentManagerSettings settings;
    settings.refreshInterval = std::chrono::hours(1);
    Make(settings);
    ASSERT_TRUE(m_spManager->Start());
    auto stopped = std::async(std::launch::async, [&] { return m_spManager->Stop(); });
    // Far below the pause: the stop wakes the thread instead of waiting it out.
    ASSERT_EQ(stopped.wait_for(std::chrono::minutes(5)), std::future_status::ready);
    EXPECT_TRUE(stopped.get());
}

TEST_F(StudentManagerInClassroom, TheRefreshThreadDropsClassroomsNoLongerAnnounced) {
    CStudentManagerSettings settings;
    settings.refreshInterval = 20ms;
    settings.maxClassroomAge = 0ms;
    Make(settings);
    ASSERT_TRUE(m_spManager->Start());
    ASSERT_TRUE(Announce("physics"));
    ASSERT_TRUE(m_spSink->WaitFor("Unavailable:physics"));
    EXPECT_EQ(m_spSink->Take(), (Events{"Available:physics", "Unavailable:physics"}));
}

TEST_F(StudentManagerInClassroom, JoinRequestAndSendAnswerWhetherTheCoreTookThem) {
    Make();
    ASSERT_TRUE(m_spManager->Start());
    const std::uint8_t bytes[] = {1, 2, 3};
    std::string strLoopbackCode;
    ASSERT_TRUE(orlune::Base36IPEncode(htonl(INADDR_LOOPBACK), strLoopbackCode));
    // Disconnected: nothing to send to, an unknown classroom cannot be
    // joined, a code that names no address is refused, a good one is asked.
    EXPECT_FALSE(m_spManager->SendData(7, bytes, sizeof(bytes)));
    EXPECT_FALSE(m_spManager->JoinClassroom("chemistry"));
    EXPECT_FALSE(m_spManager->RequestConnection("!"));
    EXPECT_TRUE(m_spManager->RequestConnection(strLoopbackCode));

    ASSERT_TRUE(Announce("physics"));
    ASSERT_TRUE(m_spSink->WaitFor("Available:physics"));
    ASSERT_TRUE(m_spManager->JoinClassroom("physics"));
    ASSERT_TRUE(m_spSink->WaitFor("State:0"));
    m_spSink->Take();
    // Connected: a second join or a request by code is refused, data goes.
    EXPECT_FALSE(m_spManager->JoinClassroom("physics"));
    EXPECT_FALSE(m_spManager->RequestConnection(strLoopbackCode));
    EXPECT_TRUE(m_spManager->SendData(7, bytes, sizeof(bytes)));
    EXPECT_TRUE(m_spManager->LeaveClassroom());
    ASSERT_TRUE(m_spSink->WaitFor("State:2"));
    ASSERT_TRUE(m_spManager->Stop());
}

TEST_F(StudentManagerInClassroom, StopLeavesAJoinedClassroomBeforeTheControllerGoes) {
    // The order of the leave is under test, not its speed: under
    // ThreadSanitizer and a loaded machine the leave alone takes seconds.
    CStudentManagerSettings settings;
    settings.leaveWait = std::chrono::seconds(60);
    Make(settings);
    ASSERT_TRUE(m_spManager->Start());
    ASSERT_TRUE(Announce("physics"));
    ASSERT_TRUE(m_spSink->WaitFor("Available:physics"));
    ASSERT_TRUE(m_spManager->JoinClassroom("physics"));
    ASSERT_TRUE(m_spSink->WaitFor("State:0"));
    ASSERT_TRUE(m_spTeacherSink->WaitFor([](const orlune::test::Messages& m) { return IdentityCount(m) > 0; }));

    ASSERT_TRUE(m_spManager->Stop());
    // Left while Stop ran: Disconnecting, then Disconnected.
    const Events events = m_spSink->Take();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], "State:3");
    EXPECT_EQ(events.back(), "State:2");
    // And the teacher was told.
    EXPECT_TRUE(m_spTeacherSink->WaitFor([](const orlune::test::Messages& m) {
        for (const auto& message : m) {
            if (orlune::test::Cast<COrluneMessageDomainDisconnect>(message)) {
                return true;
            }
        }
        return false;
    }));
}

}  // namespace
