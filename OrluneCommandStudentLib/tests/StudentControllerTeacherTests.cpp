// The student controller joining a scripted teacher on loopback: the real
// MCS top provider holds the classroom's domain, the real connector joins it.

#include <arpa/inet.h>

#include <memory>

#include <gtest/gtest.h>

#include "OrluneMessageTeacherAnnounce.h"
#include "RepositoryTransientManager.h"
#include "StudentConnectorFixture.h"
#include "StudentController.h"
#include "StudentControllerTestSink.h"

namespace orlune::test {

void StudentConnectorTest::SendMarker(std::uint16_t) {}
bool StudentConnectorTest::WaitForMarker() {
    return true;
}

class StudentControllerTeacherTest : public StudentConnectorTest {
protected:
    void SetUp() override {
        StudentConnectorTest::SetUp();
        m_spSink = std::make_shared<CRecordingSink>();
        m_spRepository = std::make_shared<CRepositoryTransientManager>();
        m_spStudent = std::make_shared<CStudentController>(m_spData, m_spSink, m_spRepository);
        // No discovery port: announces are handed in directly.
        EXPECT_FALSE(m_spStudent->Start());
    }
    void TearDown() override {
        m_spStudent->Stop();
        m_spStudent.reset();
        StudentConnectorTest::TearDown();
    }

    void Announce() {
        auto announce = std::make_shared<COrluneMessageTeacherAnnounce>();
        announce->m_strClassroomId = "physics";
        announce->m_strClassroomName = u"Physics";
        announce->m_strMachineId = "TEACHER";
        announce->m_nIPAddress = htonl(INADDR_LOOPBACK);
        announce->SetOpenEnrollment(true);
        ASSERT_TRUE(m_spStudent->OnDiscoveryMessageReceived(announce));
        ASSERT_TRUE(m_spSink->WaitFor("Available:physics"));
        m_spSink->Take();
    }
    // Joins the teacher; the student's MCS user id.
    std::uint16_t JoinTeacher() {
        const std::size_t identities = IdentityCount(m_spTeacherSink->Snapshot());
        EXPECT_TRUE(m_spStudent->Connect("physics"));
        EXPECT_TRUE(m_spSink->WaitFor("State:0"));
        EXPECT_EQ(m_spSink->Take(), (Events{"State:1", "State:0"}));
        EXPECT_TRUE(m_spTeacherSink->WaitFor([&](const Messages& m) { return IdentityCount(m) > identities; }));
        const auto identity = Identity(m_spTeacherSink->Snapshot());
        return identity ? identity->m_nMCSId : 0;
    }

    std::shared_ptr<CRecordingSink> m_spSink;
    std::shared_ptr<CRepositoryTransientManager> m_spRepository;
    std::shared_ptr<CStudentController> m_spStudent;
};

TEST_F(StudentControllerTeacherTest, JoinThenLeave) {
    Announce();
    JoinTeacher();
    ASSERT_TRUE(m_spStudent->Disconnect());
    ASSERT_TRUE(m_spSink->WaitFor("State:2"));
    EXPECT_EQ(m_spSink->Take(), (Events{"Unavailable:physics", "State:3", "State:2"}));
}

TEST_F(StudentControllerTeacherTest, DismissalWithABar) {
    Announce();
    const std::uint16_t user = JoinTeacher();
    ASSERT_TRUE(m_spTeacher->DisconnectProvider(kDomain, user, orlune::eMCSResultDismissedTemporary));
    ASSERT_TRUE(m_spSink->WaitFor("State:2"));
    const Events events = m_spSink->Take();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), "Dismissed:4");
    EXPECT_EQ(events[1], "Unavailable:physics");
    EXPECT_EQ(events.back(), "State:2");
    // No rejoin period follows a dismissal.
    for (const auto& event : events) {
        EXPECT_NE(event, "State:1");
    }
}

}  // namespace orlune::test
