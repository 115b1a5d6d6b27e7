#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "OrluneFakeDataRequest.h"
#include "OrluneLogCapture.h"
#include "OrluneEventConnectionState.h"
#include "OrluneMessageStudentConnectRequest.h"
#include "RepositoryTransientManager.h"
#include "TeacherController.h"
#include "TeacherStateSink.h"

namespace {

std::shared_ptr<COrluneMessageBase> Event() {
    return std::make_shared<COrluneEventConnectionState>();
}

class TeacherController : public testing::Test {
protected:
    std::shared_ptr<CTeacherController> Make(bool withData = true, bool withSink = true) {
        return std::make_shared<CTeacherController>(withData ? m_spData : nullptr, withSink ? m_spSink : nullptr,
                                                    m_spRepository);
    }

    std::shared_ptr<COrluneFakeTeacherData> m_spData = std::make_shared<COrluneFakeTeacherData>();
    std::shared_ptr<CStateSink> m_spSink = std::make_shared<CStateSink>();
    std::shared_ptr<CRepositoryTransientManager> m_spRepository = std::make_shared<CRepositoryTransientManager>();
};

struct QueryCase {
    orlune::ClassroomState state;
    bool started;
    bool startedEx;
    bool stopped;
};

TEST_F(TeacherController, QueriesFollowTheStateAndEachChangeIsReportedOnTheCallersThread) {
    auto controller = Make();
    ASSERT_TRUE(controller->Start());
    EXPECT_TRUE(controller->IsClassroomStopped());
    EXPECT_FALSE(controller->IsClassroomStarted());
    EXPECT_FALSE(controller->IsClassroomStartedEx());

    const QueryCase cases[] = {
        {orlune::eStarting, false, true, false},
        {orlune::eStarted, true, true, false},
        {orlune::eStopping, false, false, false},
        {orlune::eStopped, false, false, true},
    };
    for (const auto& c : cases) {
        controller->SetClassroomState(c.state);
        EXPECT_EQ(controller->IsClassroomStarted(), c.started) << CTeacherController::StateName(c.state);
        EXPECT_EQ(controller->IsClassroomStartedEx(), c.startedEx) << CTeacherController::StateName(c.state);
        EXPECT_EQ(controller->IsClassroomStopped(), c.stopped) << CTeacherController::StateName(c.state);
    }
    // The same state again is reported again.
    controller->SetClassroomState(orlune::eStopped);

    const auto reports = m_spSink->Reports();
    ASSERT_EQ(reports.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(reports[i].first, cases[i].state);
    }
    EXPECT_EQ(reports[4].first, orlune::eStopped);
    for (const auto& report : reports) {
        EXPECT_EQ(report.second, std::this_thread::get_id());
    }
    EXPECT_TRUE(controller->Stop(true));
}

TEST_F(TeacherController, StateTextNamesTheStateOrUnknown) {
    auto controller = Make();
    EXPECT_EQ(controller->GetClassroomState(), " [current state is Stopped].");
    ASSERT_TRUE(controller->Start());
    controller->SetClassroomState(orlune::eStarting);
    EXPECT_EQ(controller->GetClassroomState(), " [current state is Starting].");
    EXPECT_EQ(CTeacherController::StateName(static_cast<orlune::ClassroomState>(7)), "unknown");
    EXPECT_TRUE(controller->Stop(true));
}

TEST_F(TeacherController, StartWithoutDataFailsAndTheQueriesWarn) {
    COrluneLogCapture capture;
    auto controller = Make(false);
    EXPECT_FALSE(controller->Start());
    EXPECT_FALSE(controller->IsClassroomStarted());
    EXPECT_FALSE(controller->IsClassroomStartedEx());
    EXPECT_FALSE(controller->IsClassroomStopped());
    // Not started: the state is neither stored nor reported.
    controller->SetClassroomState(orlune::eStarting);
    EXPECT_TRUE(m_spSink->Reports().empty());
    EXPECT_EQ(controller->GetClassroomState(), " [current state is Stopped].");
    // Not started: taken and dropped.
    EXPECT_TRUE(controller->OnClassroomMessageReceived(Event()));
    EXPECT_TRUE(controller->Stop(false));

    EXPECT_EQ(capture.Count("ERROR", "CTeacherController::Start - null teacher data."), 1u);
    EXPECT_EQ(capture.Count("WARNING", "CTeacherController::IsClassroomStarted - controller is not started."), 1u);
    EXPECT_EQ(capture.Count("WARNING", "CTeacherController::IsClassroomStartedEx - controller is not started."), 1u);
    EXPECT_EQ(capture.Count("WARNING", "CTeacherController::IsClassroomStopped - controller is not started."), 1u);
    EXPECT_EQ(capture.CountContaining("INFO", "TeacherController "), 0u);
}

TEST_F(TeacherController, StopLogsOnceAndEndsForGood) {
    struct Case {
        bool silently;
        const char* line;
    };
    for (const Case c : {Case{false, "TeacherController stopped successfully."},
                         Case{true, "TeacherController silently stopped successfully."}}) {
        COrluneLogCapture capture;
        auto controller = Make();
        ASSERT_TRUE(controller->Start());
        EXPECT_TRUE(controller->Start());
        EXPECT_TRUE(controller->OnClassroomMessageReceived(Event()));
        EXPECT_TRUE(controller->OnDiscoveryMessageReceived(Event()));
        controller->SetClassroomState(orlune::eStarting);

        EXPECT_TRUE(controller->Stop(c.silently));
        EXPECT_TRUE(controller->Stop(c.silently));
        // Stopped for good: nothing is queued or reported any more, and the
        // state keeps its last value.
        EXPECT_TRUE(controller->OnClassroomMessageReceived(Event()));
        EXPECT_TRUE(controller->OnDiscoveryMessageReceived(Event()));
        controller->SetClassroomState(orlune::eStopped);
        EXPECT_EQ(controller->GetClassroomState(), " [current state is Starting].");
        EXPECT_FALSE(controller->IsClassroomStartedEx());
        EXPECT_EQ(capture.Count("INFO", c.line), 1u) << c.line;
        EXPECT_EQ(capture.CountContaining("INFO", "TeacherController "), 1u);
    }
    EXPECT_EQ(m_spSink->Reports().size(), 2u);
}

TEST_F(TeacherController, MissingSinkIsLoggedAndTheStateStoredAnyway) {
    COrluneLogCapture capture;
    auto controller = Make(true, false);
    ASSERT_TRUE(controller->Start());
    controller->SetClassroomState(orlune::eStarting);
    EXPECT_TRUE(controller->IsClassroomStartedEx());
    EXPECT_TRUE(controller->Stop(true));
    EXPECT_EQ(capture.Count("ERROR", "CTeacherController::SetClassroomState - null classroom events handler."), 1u);
}

TEST_F(TeacherController, GettersLockTheirReferences) {
    auto controller = Make();
    std::shared_ptr<ITeacherDataRequest> data;
    std::shared_ptr<IOrluneClassroomManager> repository;
    std::shared_ptr<ITeacherClassroomEvents> events;
    EXPECT_TRUE(controller->GetTeacherData(data));
    EXPECT_TRUE(controller->GetClassroomManager(repository));
    EXPECT_TRUE(controller->GetClassroomEvents(events));
    EXPECT_EQ(data, m_spData);

    m_spSink.reset();
    events.reset();
    EXPECT_FALSE(controller->GetClassroomEvents(events));
    EXPECT_FALSE(events);
    EXPECT_FALSE(controller->GetStartedClassroom());
}

TEST_F(TeacherController, EmptyMessagesAreRefusedWithAWarning) {
    COrluneLogCapture capture;
    auto controller = Make();
    ASSERT_TRUE(controller->Start());
    EXPECT_FALSE(controller->OnClassroomMessageReceived(nullptr));
    EXPECT_FALSE(controller->OnDiscoveryMessageReceived(nullptr));
    EXPECT_TRUE(controller->Stop(true));
    EXPECT_EQ(capture.Count("WARNING", "Null spMessage in CTeacherController::OnClassroomMessageReceived."), 1u);
    EXPECT_EQ(capture.Count("WARNING", "Null spMessage in CTeacherController::OnDiscoveryMessageReceived."), 1u);
}

TEST_F(TeacherController, AFloodBehindABlockedSinkIsBoundedAndLoggedOnce) {
    COrluneLogCapture capture;
    auto controller = Make();
    ASSERT_TRUE(controller->Start());
    controller->SetClassroomState(orlune::eStarting);
    m_spSink->Hold(true);
    auto connected = std::make_shared<COrluneEventConnectionState>();
    connected->nState = orlune::eConnected;
    ASSERT_TRUE(controller->OnClassroomMessageReceived(connected));
    // The queue's thread now waits in the sink with Started.
    ASSERT_TRUE(m_spSink->WaitForReports(2));

    // Messages the classroom queue has no handler for count against its
    // bound like pictures and data; connection states never do.
    constexpr std::size_t kClassroomBound = 4096;
    std::size_t accepted = 0;
    for (std::size_t i = 0; i < kClassroomBound + 100; ++i) {
        accepted += controller->OnClassroomMessageReceived(std::make_shared<COrluneMessageStudentConnectRequest>());
    }
    EXPECT_EQ(accepted, kClassroomBound);
    EXPECT_TRUE(controller->OnClassroomMessageReceived(Event()));
    // Discovery types that are never handled take no place at all.
    for (std::size_t i = 0; i < std::size_t{1024} + 100; ++i) {
        ASSERT_TRUE(controller->OnDiscoveryMessageReceived(Event()));
    }
    m_spSink->Hold(false);
    EXPECT_TRUE(controller->Stop(true));
    EXPECT_EQ(
        capture.Count("WARNING", "CTeacherController::OnClassroomMessageReceived - queue full, messages dropped."), 1u);
    EXPECT_EQ(capture.CountContaining("WARNING", "OnDiscoveryMessageReceived - queue full"), 0u);
}

}  // namespace
