// The teacher core's facade: what it builds, its lifecycle without a
// network, the retry after a failed start, a usage event through
// IBaseAnalytics reaching a loopback server, and, inside the private network
// namespace, one classroom started and stopped through it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AnalyticsTestServer.h"
#include "OrluneDiscoveryManager.h"
#include "OrluneFakeDataRequest.h"
#include "OrluneFeatureBase.h"
#include "OrluneFeatureManagerImpl.h"
#include "OrluneLogCapture.h"
#include "OrluneNetnsLab.h"
#include "RepositoryLocalStorageManager.h"
#include "RepositoryTransientManager.h"
#include "TeacherManager.h"
#include "TeacherStateSink.h"

namespace {

// Inside the lab only.
constexpr std::uint16_t kConnectorPort = 47341;
constexpr std::uint16_t kThumbnailPort = 47342;
constexpr std::uint16_t kDiscoveryPort = 47343;
constexpr unsigned kTeacherHost = 0;

// A teacher whose analytics is on, for hits that must reach the server.
class CAnalyticsTeacherData : public COrluneFakeTeacherData {
public:
    bool AreAnalyticsEnabled() const override { return true; }
    std::string GetAnalyticsClientId() const override { return "0A1B2C3D-0000-4000-8000-0000000BEEF0"; }
    std::string GetAnalyticsTrackingId() const override { return "UA-1234-6"; }
};

class TeacherManager : public testing::Test {
protected:
    std::shared_ptr<ITeacherManager> Create(orlune::ClassroomManagerType eType = orlune::eClassroomManagerTransient,
                                            const CTeacherManagerSettings& settings = {}) {
        return CreateTeacherManager(m_spData, m_spSink, eType, m_spRepository, m_spFeatures, m_spDiscovery, settings);
    }

    std::shared_ptr<COrluneFakeTeacherData> m_spData = std::make_shared<COrluneFakeTeacherData>();
    std::shared_ptr<CStateSink> m_spSink = std::make_shared<CStateSink>();
    std::shared_ptr<IOrluneClassroomManager> m_spRepository;
    std::shared_ptr<IOrluneFeatureManager> m_spFeatures;
    std::shared_ptr<IOrluneDiscoveryManager> m_spDiscovery;
};

TEST_F(TeacherManager, TheApplicationGetsThePartsTheManagerBuilt) {
    ASSERT_TRUE(Create(orlune::eClassroomManagerPersisted));
    EXPECT_TRUE(std::dynamic_pointer_cast<CRepositoryLocalStorageManager>(m_spRepository));
    EXPECT_TRUE(std::dynamic_pointer_cast<COrluneFeatureManagerImpl>(m_spFeatures));
    EXPECT_TRUE(std::dynamic_pointer_cast<COrluneDiscoveryManager>(m_spDiscovery));
    ASSERT_TRUE(Create(orlune::eClassroomManagerTransient));
    EXPECT_TRUE(std::dynamic_pointer_cast<CRepositoryTransientManager>(m_spRepository));
}

TEST_F(TeacherManager, AnUnknownRepositoryTypeLeavesTheCallersValueAndGivesAControllerWithoutOne) {
    const auto callers = std::make_shared<CRepositoryTransientManager>();
    m_spRepository = callers;
    COrluneLogCapture log;
    auto manager = Create(static_cast<orlune::ClassroomManagerType>(7));
    ASSERT_TRUE(manager);
    EXPECT_EQ(m_spRepository, callers);
    EXPECT_EQ(log.Count("ERROR", "CTeacherManager - can't create entity manager."), 1u);
    EXPECT_TRUE(manager->Start());
    EXPECT_FALSE(manager->StartClassroom("physics"));
    EXPECT_TRUE(manager->IsClassroomStopped());
}

TEST_F(TeacherManager, EveryControllerOperationBeforeStartAndAfterStopIsRefused) {
    auto manager = Create();
    ASSERT_TRUE(manager);
    for (const bool started : {false, true}) {
        if (started) {
            ASSERT_TRUE(manager->Start());
            ASSERT_TRUE(manager->Stop(false));
        }
        COrluneLogCapture log;
        EXPECT_TRUE(manager->Stop(false));
        EXPECT_TRUE(manager->Stop(true));
        EXPECT_FALSE(manager->IsClassroomStarted());
        EXPECT_FALSE(manager->IsClassroomStopped());
        EXPECT_FALSE(manager->StartClassroom("physics"));
        EXPECT_FALSE(manager->StopClassroom());
        std::string id = "stale";
        EXPECT_FALSE(manager->GetStartedClassroomId(id));
        EXPECT_EQ(id, "");
        EXPECT_FALSE(manager->Dismiss("physics", "student", orlune::eDismissTemporary));
        EXPECT_FALSE(manager->SendData({}, 7, nullptr, 0));
        EXPECT_FALSE(manager->StartCommand(nullptr, {}));
        EXPECT_FALSE(manager->StopCommand(nullptr));
        manager->SetThumbnailSize(300, 170);
        for (const char* operation :
             {"IsClassroomStarted", "IsClassroomStopped", "StartClassroom", "StopClassroom", "GetStartedClassroomId",
              "Dismiss", "SendData", "StartCommand", "StopCommand", "SetThumbnailSize"}) {
            const std::string text = std::string("CTeacherManager::") + operation + " - invalid teacher controller.";
            EXPECT_EQ(log.Count("ERROR", text), 1u) << text << (started ? " after Stop" : " before Start");
        }
        // The two stops said nothing.
        EXPECT_EQ(log.CountContaining("ERROR", "CTeacherManager::Stop -"), 0u);
        EXPECT_EQ(log.CountContaining("INFO", "TeacherController"), 0u);
    }
}

TEST_F(TeacherManager, AStartedManagerWithAStoppedClassroomRefusesWhatNeedsAStartedOne) {
    auto manager = Create();
    ASSERT_TRUE(manager->Start());
    COrluneLogCapture log;
    ASSERT_TRUE(manager->Start());  // no second controller: nothing new is logged below
    EXPECT_FALSE(manager->IsClassroomStarted());
    EXPECT_TRUE(manager->IsClassroomStopped());
    EXPECT_FALSE(manager->StopClassroom());
    std::string id = "stale";
    EXPECT_FALSE(manager->GetStartedClassroomId(id));
    EXPECT_EQ(id, "");
    EXPECT_FALSE(manager->SendData({}, 7, nullptr, 0));
    EXPECT_FALSE(manager->StartCommand(nullptr, {}));
    EXPECT_FALSE(manager->StopCommand(nullptr));
    manager->SetThumbnailSize(300, 170);
    // Forwarded in any state: the controller decides about a classroom it
    // does not know.
    EXPECT_FALSE(manager->Dismiss("physics", "student", orlune::eDismissTemporary));
    EXPECT_TRUE(manager->Stop(false));
    for (const char* operation : {"SendData", "StartCommand", "StopCommand", "SetThumbnailSize"}) {
        const std::string text = std::string("CTeacherManager::") + operation + " - classroom isn't started.";
        EXPECT_EQ(log.Count("ERROR", text), 1u) << text;
    }
    EXPECT_EQ(log.Count("WARNING", "CTeacherManager::StopClassroom - classroom is stopped / stopping."), 1u);
    EXPECT_EQ(log.CountContaining("ERROR", "GetStartedClassroomId"), 0u);
    EXPECT_EQ(log.CountContaining("ERROR", "CTeacherManager::Dismiss"), 0u);
    EXPECT_EQ(log.Count("INFO", "TeacherController stopped successfully."), 1u);
}

TEST_F(TeacherManager, AFailedClassroomStartStillInitialisesTheFeaturesAndReportsFalse) {
    auto manager = Create();
    ASSERT_TRUE(manager->Start());
    EXPECT_FALSE(manager->StartClassroom("no-such-classroom"));
    EXPECT_TRUE(manager->IsClassroomStopped());
    // A feature made now reaches this manager, and no classroom.
    std::shared_ptr<IOrluneFeature> feature;
    ASSERT_TRUE(m_spFeatures->CreateFeature(orlune::eFeatureBlankScreen, feature));
    const auto base = std::dynamic_pointer_cast<COrluneFeatureBase>(feature);
    ASSERT_TRUE(base);
    std::shared_ptr<ITeacherManager> reached;
    ASSERT_TRUE(base->GetTeacherManager(reached));
    EXPECT_EQ(reached, manager);
    std::shared_ptr<IOrluneEntityClassroom> classroom;
    EXPECT_FALSE(base->GetClassroom(classroom));
}

TEST_F(TeacherManager, StartAfterStopBuildsAFreshController) {
    auto manager = Create();
    COrluneLogCapture log;
    ASSERT_TRUE(manager->Start());
    ASSERT_TRUE(manager->Stop(true));
    ASSERT_TRUE(manager->Start());
    // A stopped controller is never started again: this one is new.
    EXPECT_TRUE(manager->IsClassroomStopped());
    ASSERT_TRUE(manager->Stop(false));
    EXPECT_EQ(log.Count("INFO", "TeacherController silently stopped successfully."), 1u);
    EXPECT_EQ(log.Count("INFO", "TeacherController stopped successfully."), 1u);
}

TEST_F(TeacherManager, AControllerThatDidNotStartIsDroppedAndTheNextStartTriesAgain) {
    auto manager = Create();
    m_spData.reset();
    COrluneLogCapture log;
    EXPECT_FALSE(manager->Start());
    EXPECT_FALSE(manager->Start());
    // Nothing is left behind that looks started.
    EXPECT_FALSE(manager->IsClassroomStarted());
    EXPECT_EQ(log.Count("ERROR", "CTeacherController::Start - null teacher data."), 2u);
    EXPECT_EQ(log.Count("ERROR", "CTeacherManager::Start - the teacher controller did not start."), 2u);
    EXPECT_EQ(log.Count("ERROR", "CTeacherManager::IsClassroomStarted - invalid teacher controller."), 1u);
    EXPECT_TRUE(manager->Stop(false));
}

TEST_F(TeacherManager, ReleasingAStartedManagerStopsItsController) {
    auto manager = Create();
    ASSERT_TRUE(manager->Start());
    COrluneLogCapture log;
    manager.reset();
    EXPECT_EQ(log.Count("INFO", "TeacherController stopped successfully."), 1u);
}

TEST_F(TeacherManager, EveryHelpersRequestGetsItsOwnObject) {
    auto manager = Create();
    const auto first = manager->GetOrluneHelpers();
    const auto second = manager->GetOrluneHelpers();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
}

TEST_F(TeacherManager, AHitThroughTheSecondInterfaceReachesTheServer) {
    CAnalyticsTestServer server;
    CTeacherManagerSettings settings;
    settings.tracker.m_strServerUri = server.GetBaseUri();
    m_spData = std::make_shared<CAnalyticsTeacherData>();
    auto manager = Create(orlune::eClassroomManagerTransient, settings);
    // The application reaches the second interface by a cross-cast.
    const auto analytics = std::dynamic_pointer_cast<IBaseAnalytics>(manager);
    ASSERT_TRUE(analytics);
    ASSERT_TRUE(analytics->RecordHitEvent(u"Classroom", u"Start", u"Room 12", 4));
    ASSERT_TRUE(server.WaitForRequests(1));
    const auto requests = server.GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].m_strMethod, "POST");
    EXPECT_EQ(requests[0].m_strTarget, "/collect");
    EXPECT_NE(requests[0].m_strBody.find("ec=Classroom&ea=Start&el=Room%2012&ev=4"), std::string::npos)
        << requests[0].m_strBody;
}

// ---- inside the private network namespace: the classroom domain listens.

class TeacherManagerInClassroom : public TeacherManager {
protected:
    void SetUp() override {
        m_spLab = std::make_unique<COrluneNetnsLab>(1);
        if (!m_spLab->IsReady()) {
            GTEST_SKIP() << m_spLab->GetReason();
        }
        m_spData->m_nConnectorPort = kConnectorPort;
        m_spData->m_nThumbnailPort = kThumbnailPort;
        m_spData->m_nDiscoveryPort = kDiscoveryPort;
        m_spManager = Create();
        ASSERT_TRUE(m_spManager);
        ASSERT_TRUE(m_spRepository->CreateClassroom(m_spClassroom));
        ASSERT_TRUE(m_spRepository->AddClassroom(m_spClassroom));
        ASSERT_TRUE(m_spManager->Start());
    }
    void TearDown() override {
        if (m_spManager) {
            m_spManager->Stop(true);
        }
    }

    // The start runs in the lab, where its sockets are made.
    bool StartClassroom() {
        return m_spLab->RunIn(kTeacherHost, [&] { return m_spManager->StartClassroom(m_spClassroom->GetId()); });
    }

    std::unique_ptr<COrluneNetnsLab> m_spLab;
    std::shared_ptr<ITeacherManager> m_spManager;
    std::shared_ptr<IOrluneEntityClassroom> m_spClassroom;
};

TEST_F(TeacherManagerInClassroom, AClassroomStartsAndStopsThroughTheManager) {
    ASSERT_TRUE(StartClassroom());
    ASSERT_TRUE(m_spSink->WaitForReports(2));
    ASSERT_TRUE(m_spManager->IsClassroomStarted());
    std::string id;
    ASSERT_TRUE(m_spManager->GetStartedClassroomId(id));
    EXPECT_EQ(id, m_spClassroom->GetId());

    COrluneLogCapture log;
    EXPECT_FALSE(StartClassroom());
    m_spManager->SetThumbnailSize(300, 170);
    EXPECT_EQ(log.Count("ERROR", "CTeacherManager::StartClassroom - classroom is started / starting."), 1u);
    EXPECT_EQ(log.CountContaining("ERROR", "CTeacherManager::SetThumbnailSize"), 0u);

    ASSERT_TRUE(m_spManager->StopClassroom());
    ASSERT_TRUE(m_spSink->WaitForReports(4));
    const auto reports = m_spSink->Reports();
    const std::vector<orlune::ClassroomState> expected{orlune::eStarting, orlune::eStarted, orlune::eStopping,
                                                       orlune::eStopped};
    ASSERT_EQ(reports.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(reports[i].first, expected[i]) << i;
    }
    EXPECT_TRUE(m_spManager->IsClassroomStopped());
    EXPECT_FALSE(m_spManager->GetStartedClassroomId(id));
    EXPECT_EQ(id, "");
    EXPECT_TRUE(m_spManager->Stop(false));
}

// The classroom queue's thread completes a start (Started) and a stop
// (Stopped). Holding its report of the state before keeps the next change
// pending: after a held Stopped a new start stays Starting, after a held
// Started a stop stays Stopping.
TEST_F(TeacherManagerInClassroom, WhileStartingOrStoppingOnlyWhatTheStateAllowsGetsThrough) {
    ASSERT_TRUE(StartClassroom());
    ASSERT_TRUE(m_spSink->WaitForReports(2));
    m_spSink->HoldState(orlune::eStopped);
    ASSERT_TRUE(m_spManager->StopClassroom());
    ASSERT_TRUE(m_spSink->WaitForReports(4));  // the queue's thread waits in the Stopped report
    ASSERT_TRUE(StartClassroom());
    ASSERT_EQ(m_spSink->Reports().size(), 5u);
    ASSERT_EQ(m_spSink->Reports().back().first, orlune::eStarting);

    // Everything is asked first: the capture stops logging at its first count.
    const auto askWhatNeedsStarted = [&] {
        EXPECT_FALSE(m_spManager->IsClassroomStarted());
        EXPECT_FALSE(m_spManager->IsClassroomStopped());
        std::string id = "stale";
        EXPECT_FALSE(m_spManager->GetStartedClassroomId(id));
        EXPECT_EQ(id, "");
        EXPECT_FALSE(m_spManager->SendData({}, 7, nullptr, 0));
        EXPECT_FALSE(m_spManager->StartCommand(nullptr, {}));
        EXPECT_FALSE(m_spManager->StopCommand(nullptr));
        m_spManager->SetThumbnailSize(300, 170);
    };
    const auto expectNotStartedRefusals = [](COrluneLogCapture& log) {
        for (const char* operation : {"SendData", "StartCommand", "StopCommand", "SetThumbnailSize"}) {
            const std::string text = std::string("CTeacherManager::") + operation + " - classroom isn't started.";
            EXPECT_EQ(log.Count("ERROR", text), 1u) << text;
        }
        EXPECT_EQ(log.CountContaining("ERROR", "CTeacherManager::GetStartedClassroomId"), 0u);
    };
    {
        COrluneLogCapture log;
        askWhatNeedsStarted();
        // A second start is refused by the manager; a stop is passed on and
        // refused by the controller.
        EXPECT_FALSE(StartClassroom());
        EXPECT_FALSE(m_spManager->StopClassroom());
        // Forwarded in any state: here the controller finds no such student.
        EXPECT_FALSE(m_spManager->Dismiss(m_spClassroom->GetId(), "nobody", orlune::eDismissTemporary));
        expectNotStartedRefusals(log);
        EXPECT_EQ(log.Count("ERROR", "CTeacherManager::StartClassroom - classroom is started / starting."), 1u);
        EXPECT_EQ(log.CountContaining("WARNING", "CTeacherManager::StopClassroom"), 0u);
        EXPECT_EQ(log.Count("WARNING",
                            "CTeacherController::StopClassroom - classroom should be in Started state "
                            "[current state is Starting]."),
                  1u);
        EXPECT_EQ(log.Count("ERROR", "CTeacherController::Dismiss - can't retrieve specified user."), 1u);
    }

    m_spSink->HoldState(orlune::eStarted);
    ASSERT_TRUE(m_spSink->WaitForReports(6));  // Stopped let go, Started now held
    ASSERT_TRUE(m_spManager->StopClassroom());
    ASSERT_EQ(m_spSink->Reports().size(), 7u);
    ASSERT_EQ(m_spSink->Reports().back().first, orlune::eStopping);
    {
        COrluneLogCapture log;
        askWhatNeedsStarted();
        // Now the manager refuses the stop and the controller the start.
        EXPECT_FALSE(m_spManager->StopClassroom());
        EXPECT_FALSE(StartClassroom());
        expectNotStartedRefusals(log);
        EXPECT_EQ(log.Count("WARNING", "CTeacherManager::StopClassroom - classroom is stopped / stopping."), 1u);
        EXPECT_EQ(log.CountContaining("ERROR", "CTeacherManager::StartClassroom"), 0u);
        EXPECT_EQ(log.Count("WARNING",
                            "CTeacherController::StartClassroom - classroom should be in Stopped state "
                            "[current state is Stopping]."),
                  1u);
    }
    m_spSink->HoldState(std::nullopt);
    ASSERT_TRUE(m_spSink->WaitForReports(8));
    EXPECT_EQ(m_spSink->Reports().back().first, orlune::eStopped);
    EXPECT_TRUE(m_spManager->IsClassroomStopped());
}

}  // namespace
