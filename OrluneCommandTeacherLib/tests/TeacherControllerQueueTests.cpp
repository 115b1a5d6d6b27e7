#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "ConnectorTestSupport.h"
#include "IOrluneEntityInfo.h"
#include "OrluneEventStudentLeave.h"
#include "OrluneMessageStudentConnectRequest.h"
#include "OrluneMessageStudentData.h"
#include "RepositoryClassroomTransient.h"
#include "TeacherClassroomFixture.h"
#include "TeacherKeptMessages.h"

namespace {

using connector_test::CScriptedStudent;
using Verdict = CTeacherKeptMessages::Verdict;

// What the classroom queue holds before it refuses pictures and data.
constexpr std::size_t kClassroomBound = 4096;
constexpr std::uint16_t kNewcomerId = 999;

// A classroom whose removal of a student can be made to fail.
class CRefusingClassroom : public CRepositoryClassroomTransient {
public:
    bool RemoveUser(const std::shared_ptr<IOrluneEntityUser>& student) override {
        return !m_bRefuse.load() && CRepositoryClassroomTransient::RemoveUser(student);
    }
    std::atomic<bool> m_bRefuse{false};
};

class TeacherControllerQueues : public TeacherControllerClassroomBase {
protected:
    TeacherControllerQueues() : TeacherControllerClassroomBase(false) {}

    std::unique_ptr<CScriptedStudent> Join(const std::string& machineId) {
        CScriptedStudent::Options options;
        options.m_strMachineId = machineId;
        options.m_strMachineName = u"pc";
        auto student =
            m_spLab->RunIn(kTeacherHost, [&] { return std::make_unique<CScriptedStudent>(kConnectorPort, options); });
        EXPECT_TRUE(student->Started());
        EXPECT_TRUE(student->WaitJoined());
        return student;
    }
    std::uint16_t McsId(const std::string& id) {
        std::shared_ptr<IOrluneEntityUser> student;
        m_room.m_spClassroom->GetUser(id, student);
        return student ? std::dynamic_pointer_cast<IOrluneEntityInfo>(student)->GetMCSId() : 0;
    }
    bool Receive(const std::shared_ptr<COrluneMessageBase>& message) {
        return m_spController->OnClassroomMessageReceived(message);
    }
    static std::shared_ptr<COrluneEventStudentLeave> Leave(std::uint16_t user) {
        auto leave = std::make_shared<COrluneEventStudentLeave>();
        leave->m_userId = user;
        return leave;
    }

    // Holds the classroom queue's thread inside the handling of the leave
    // of the student with that MCS id, then fills the queue to its bound
    // with messages it has no handler for, until it refuses one.
    void HoldQueueFull(std::uint16_t holder) {
        m_spFeatures->OnNextRemoval([this] {
            m_entered.set_value();
            m_released.wait_for(std::chrono::seconds(10));
        });
        ASSERT_TRUE(Receive(Leave(holder)));
        ASSERT_EQ(m_entered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
        // The connector's own periodic picture requests may take a few
        // places meanwhile.
        std::size_t accepted = 0;
        while (accepted <= kClassroomBound && Receive(std::make_shared<COrluneMessageStudentConnectRequest>())) {
            ++accepted;
        }
        ASSERT_LE(accepted, kClassroomBound);
        ASSERT_GE(accepted, kClassroomBound - 8);
    }
    void ReleaseQueue() { m_release.set_value(); }

    std::promise<void> m_entered;
    std::promise<void> m_release;
    std::shared_future<void> m_released = m_release.get_future().share();
};

// A full queue still takes a student's leave and a newcomer's identity,
// and both reach the application once the queue moves again.
TEST_F(TeacherControllerQueues, AFullClassroomQueueStillTakesALeaveAndAnIdentity) {
    m_room.m_spClassroom->SetOpenEnrollment(true);
    StartRunning();
    auto holder = Join("M-H");
    ASSERT_TRUE(m_spSink->WaitForEvents(1));
    auto leaver = Join("M-L");
    ASSERT_TRUE(m_spSink->WaitForEvents(2));
    const std::string holderId = m_spSink->Students()[0]->GetId();
    const std::string leaverId = m_spSink->Students()[1]->GetId();
    HoldQueueFull(McsId(holderId));

    EXPECT_TRUE(Receive(Leave(McsId(leaverId))));
    auto identity = std::make_shared<COrluneMessageStudentData>();
    identity->m_nMCSId = kNewcomerId;
    identity->m_strMachineId = "M-N";
    identity->m_strMachineName = u"newcomer";
    EXPECT_TRUE(Receive(identity));
    ReleaseQueue();

    EXPECT_TRUE(m_spSink->WaitForEvent("leave " + holderId));
    EXPECT_TRUE(m_spSink->WaitForEvent("leave " + leaverId));
    ASSERT_TRUE(m_spSink->WaitForEvents(5));
    const auto students = m_spSink->Students();
    EXPECT_EQ(std::dynamic_pointer_cast<IOrluneEntityInfo>(students.back())->GetMachineId(), "M-N");
}

// The stop's own disconnect report finds the queue full: the classroom
// still ends Stopped instead of staying Stopping.
TEST_F(TeacherControllerQueues, AStopWhileTheClassroomQueueIsFullStillEndsStopped) {
    m_room.m_spClassroom->SetOpenEnrollment(true);
    StartRunning();
    auto holder = Join("M-H");
    ASSERT_TRUE(m_spSink->WaitForEvents(1));
    HoldQueueFull(McsId(m_spSink->Students()[0]->GetId()));

    ASSERT_TRUE(m_spController->StopClassroom());
    ReleaseQueue();
    ASSERT_TRUE(m_spSink->WaitForReports(4));
    EXPECT_EQ(m_spSink->Reports()[3].first, orlune::eStopped);
}

// A dismissal that could not take its student out leaves it a student like
// any other: its later leave is reported.
TEST_F(TeacherControllerQueues, AStudentAFailedDismissalLeftInTheClassroomHasItsLeaveReported) {
    auto classroom = std::make_shared<CRefusingClassroom>();
    classroom->SetOpenEnrollment(true);
    ASSERT_TRUE(m_room.m_spManager->AddClassroom(classroom));
    m_room.m_spClassroom = classroom;
    StartRunning();
    auto student = Join("M-S");
    ASSERT_TRUE(m_spSink->WaitForEvents(1));
    const std::string id = m_spSink->Students()[0]->GetId();
    const std::uint16_t mcsId = McsId(id);
    classroom->m_bRefuse = true;

    EXPECT_FALSE(m_spController->Dismiss(classroom->GetId(), id, orlune::eDismissGeneric));
    ASSERT_TRUE(Receive(Leave(mcsId)));
    EXPECT_TRUE(m_spSink->WaitForEvent("leave " + id));
}

// Past the bound, what one user id may keep waiting: no repeat of the kind
// it last queued, and four at most (a join and a leave of two holders).
TEST(TeacherKeptMessages, PastTheBoundAnIdKeepsNoRepeatAndAtMostFour) {
    struct Step {
        orlune::MessageType m_eType;
        bool m_bOverBound;
        Verdict m_eVerdict;
    };
    const Step steps[] = {
        {orlune::eStudentData, true, Verdict::eKept},        {orlune::eStudentData, true, Verdict::eRepeat},
        {orlune::eEventStudentLeave, true, Verdict::eKept},  {orlune::eEventStudentLeave, true, Verdict::eRepeat},
        {orlune::eStudentData, true, Verdict::eKept},        {orlune::eEventStudentLeave, true, Verdict::eKept},
        {orlune::eStudentData, true, Verdict::eUserFull},    {orlune::eStudentData, false, Verdict::eKept},
        {orlune::eEventStudentLeave, false, Verdict::eKept},
    };
    CTeacherKeptMessages kept;
    int index = 0;
    for (const auto& step : steps) {
        EXPECT_EQ(kept.Add(7, step.m_eType, step.m_bOverBound), step.m_eVerdict) << "step " << index;
        ++index;
    }
    // Another id has its own account; handled messages free their places.
    EXPECT_EQ(kept.Add(8, orlune::eStudentData, true), Verdict::eKept);
    for (int i = 0; i < 3; ++i) {
        kept.Release(7);
    }
    EXPECT_EQ(kept.Add(7, orlune::eStudentData, true), Verdict::eKept);
    EXPECT_EQ(kept.Add(7, orlune::eEventStudentLeave, true), Verdict::eUserFull);
}

}  // namespace
