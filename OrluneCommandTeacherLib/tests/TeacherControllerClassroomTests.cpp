#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "IOrluneEntityInfo.h"
#include "IOrluneFeatureManager.h"
#include "OrluneFakeDataRequest.h"
#include "OrluneLogCapture.h"
#include "OrluneNetnsLab.h"
#include "TeacherController.h"
#include "TeacherClassroomFixture.h"

namespace {

// A TCP listener holding a port, so that the connector cannot listen there.
class CPortBlocker {
public:
    explicit CPortBlocker(std::uint16_t port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        m_bHeld = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                  ::listen(m_fd, 1) == 0;
    }
    ~CPortBlocker() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    CPortBlocker(const CPortBlocker&) = delete;
    CPortBlocker& operator=(const CPortBlocker&) = delete;
    bool IsHeld() const { return m_bHeld; }

private:
    int m_fd;
    bool m_bHeld = false;
};

TEST_F(TeacherControllerClassroom, StartAndStopReportEachStateOnItsThread) {
    auto kept = m_room.AddStudent("A", 0x0100007F, "M-A", true, u"a");
    // Absent, with an id left over: the stop sends it nothing and clears the id.
    std::dynamic_pointer_cast<IOrluneEntityInfo>(kept)->SetMCSId(1002);
    m_room.AddStudent("B", 0x0200007F, "M-B", false);

    std::thread::id caller;
    std::shared_ptr<IOrluneEntityClassroom> started;
    ASSERT_TRUE(StartClassroom(caller, started));
    ASSERT_EQ(started, m_room.m_spClassroom);
    // A guest left from an earlier run is gone before anything goes out.
    std::shared_ptr<IOrluneEntityUser> student;
    EXPECT_FALSE(m_room.m_spClassroom->GetUser("B", student));
    ASSERT_TRUE(m_spSink->WaitForReports(2));
    EXPECT_TRUE(m_spController->IsClassroomStarted());
    EXPECT_TRUE(m_spController->IsClassroomStarted(m_room.m_spClassroom));
    EXPECT_FALSE(m_spController->StartClassroom(m_room.m_spClassroom->GetId(), m_spFeatures, started));

    ASSERT_TRUE(m_spController->StopClassroom());
    EXPECT_FALSE(m_spController->GetStartedClassroom());
    ASSERT_TRUE(m_spSink->WaitForReports(4));
    EXPECT_TRUE(m_spController->IsClassroomStopped());

    const auto reports = m_spSink->Reports();
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0], CStateSink::Report(orlune::eStarting, caller));
    EXPECT_EQ(reports[1].first, orlune::eStarted);
    EXPECT_EQ(reports[2], CStateSink::Report(orlune::eStopping, std::this_thread::get_id()));
    EXPECT_EQ(reports[3].first, orlune::eStopped);
    // Started and Stopped come from the classroom queue's one thread.
    EXPECT_NE(reports[1].second, caller);
    EXPECT_NE(reports[1].second, std::this_thread::get_id());
    EXPECT_EQ(reports[3].second, reports[1].second);

    // The persistent student stays, cleared; it left the features.
    ASSERT_TRUE(m_room.m_spClassroom->GetUser("A", student));
    EXPECT_FALSE(student->GetConnected());
    EXPECT_EQ(std::dynamic_pointer_cast<IOrluneEntityInfo>(student)->GetMCSId(), 0);
    EXPECT_EQ(m_spFeatures->m_nRemoved.load(), 1);
    EXPECT_FALSE(m_room.m_spClassroom->GetConnected());
}

TEST_F(TeacherControllerClassroom, AnUnknownClassroomIsRefusedWithoutAReport) {
    COrluneLogCapture capture;
    std::shared_ptr<IOrluneEntityClassroom> started;
    EXPECT_FALSE(m_spController->StartClassroom("no-such-classroom", m_spFeatures, started));
    EXPECT_FALSE(started);
    EXPECT_TRUE(m_spController->IsClassroomStopped());
    EXPECT_TRUE(m_spSink->Reports().empty());
    EXPECT_FALSE(m_spController->StopClassroom());
    EXPECT_EQ(capture.Count("ERROR", "CTeacherController::StartClassroom - specified classroom is not started."), 1u);
    EXPECT_EQ(capture.Count("WARNING",
                            "CTeacherController::StopClassroom - classroom should be in Started state [current state "
                            "is Stopped]."),
              1u);
}

TEST_F(TeacherControllerClassroom, AStartThatCannotListenEndsStoppedAndTheNextStartWorks) {
    std::thread::id caller;
    std::shared_ptr<IOrluneEntityClassroom> started;
    {
        auto blocker = m_spLab->RunIn(kTeacherHost, [] { return std::make_unique<CPortBlocker>(kConnectorPort); });
        ASSERT_TRUE(blocker->IsHeld());
        COrluneLogCapture capture;
        EXPECT_FALSE(StartClassroom(caller, started));
        // The line says which port and why.
        EXPECT_EQ(capture.Count("ERROR", "COrluneAsioTCPListener::Start - cannot listen on TCP port " +
                                             std::to_string(kConnectorPort) + ": Address already in use."),
                  1u);
        EXPECT_EQ(capture.CountContaining("ERROR", "Exception caught"), 0u);
        // Said once: the layers that pass the failure on, and the undo that
        // stops a listener that never opened, add no ERROR of their own.
        std::vector<std::string> errors;
        for (const auto& record : capture.Records()) {
            if (record.strSeverity == "ERROR" || record.strSeverity == "WARNING") {
                errors.push_back(record.strText);
            }
        }
        EXPECT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    }
    EXPECT_FALSE(started);
    EXPECT_FALSE(m_spController->GetStartedClassroom());
    EXPECT_TRUE(m_spController->IsClassroomStopped());
    EXPECT_FALSE(m_room.m_spClassroom->GetConnected());
    auto reports = m_spSink->Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].first, orlune::eStarting);
    EXPECT_EQ(reports[1].first, orlune::eStopped);

    ASSERT_TRUE(StartClassroom(caller, started));
    ASSERT_TRUE(m_spSink->WaitForReports(4));
    EXPECT_EQ(m_spSink->Reports()[3].first, orlune::eStarted);
    EXPECT_TRUE(m_spController->IsClassroomStarted());
}

TEST_F(TeacherControllerClassroom, DismissTakesTheStudentOutWhateverItsPersistence) {
    COrluneLogCapture capture;
    m_room.AddStudent("G", 0x0300007F, "M-G", false);
    m_room.AddStudent("P", 0x0400007F, "M-P", true);
    m_room.AddStudent("Q", 0x0500007F, "M-Q", true);
    const auto id = m_room.m_spClassroom->GetId();
    std::string runningId = "unchanged";
    EXPECT_FALSE(m_spController->GetStartedClassroomId(runningId));

    // Not the running classroom: only the removal rule, no feature touched.
    // A persistent student is saved away, which a memory-only repository
    // cannot do: that failure is the result, the student is out anyway.
    EXPECT_FALSE(m_spController->Dismiss(id, "Q", orlune::eDismissTemporary));
    std::shared_ptr<IOrluneEntityUser> student;
    EXPECT_FALSE(m_room.m_spClassroom->GetUser("Q", student));

    std::thread::id caller;
    std::shared_ptr<IOrluneEntityClassroom> started;
    ASSERT_TRUE(StartClassroom(caller, started));
    ASSERT_TRUE(m_spSink->WaitForReports(2));
    ASSERT_TRUE(m_spController->GetStartedClassroomId(runningId));
    EXPECT_EQ(runningId, id);
    // Starting dropped the guest; a persistent student can be dismissed.
    EXPECT_FALSE(m_room.m_spClassroom->GetUser("G", student));
    EXPECT_FALSE(m_spController->Dismiss(id, "P", orlune::eDismissPermanent));
    EXPECT_FALSE(m_room.m_spClassroom->GetUser("P", student));
    EXPECT_EQ(m_spFeatures->m_nRemoved.load(), 1);
    EXPECT_FALSE(m_spController->Dismiss(id, "P", orlune::eDismissPermanent));
    EXPECT_EQ(capture.Count("ERROR", "CTeacherController::Dismiss - can't retrieve specified user."), 1u);
}

}  // namespace
