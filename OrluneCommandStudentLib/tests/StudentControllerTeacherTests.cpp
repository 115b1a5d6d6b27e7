// The student controller joining a scripted teacher on loopback: the real
// MCS top provider holds the classroom's domain, the real connector joins it.

#include <arpa/inet.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MessageTestSupport.h"
#include "OrluneDemoData.h"
#include "OrluneMessageDemoActivate.h"
#include "OrluneMessageDemoFrameEnd.h"
#include "OrluneMessageDemoStart.h"
#include "OrluneMessageTeacherAnnounce.h"
#include "OrluneTestTcpPeer.h"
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
        // A test that failed while holding the sink must not hang the stop.
        m_spSink->HoldDemoFrame(false);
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

// A value of this process's /proc status ("VmRSS", "VmHWM", ...) in bytes;
// 0 when it cannot be read.
std::uint64_t ProcStatusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stoull(line.substr(key.size() + 1)) * 1024;
        }
    }
    return 0;
}

// Starts the peak resident size (VmHWM) anew from the current one.
bool ResetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

// A demo sender that claims a screen of 8192 x 8192 (a frame of 256 MiB, no
// real screen) and then ends frame after frame, while the application is
// slow to show them: the student's side ends the demo (the application
// hears its stop, which releases the input a full-screen demo holds), and
// its memory grows by less than one such frame.
TEST_F(StudentControllerTeacherTest, AnOversizedDemoStreamEndsTheDemoAndLeavesTheStudentsMemoryBounded) {
    constexpr int kFrameEnds = 8;
    constexpr std::uint16_t kSide = 8192;
    constexpr std::uint64_t kOversizedFrame = std::uint64_t{kSide} * kSide * 4;
    Announce();
    const std::uint16_t user = JoinTeacher();
    COrluneTestTcpPeer sender;
    auto start = std::make_shared<COrluneMessageDemoStart>();
    start->m_nSenderIPAddress = htonl(INADDR_LOOPBACK);
    start->m_nSenderPort = sender.Port();
    start->m_nDemoId = 77;
    start->m_nDisplayOption = IDemoData::eWindow;
    // Each frame the application gets stays on its screen until released.
    m_spSink->HoldDemoFrame(true);
    ASSERT_TRUE(Send(user, user, start));
    ASSERT_TRUE(sender.Accept());
    ASSERT_TRUE(m_spSink->WaitFor("DemoStart:1"));

    COrluneMessageDemoActivate activate;
    activate.m_nDesktopWidth = kSide;
    activate.m_nDesktopHeight = kSide;
    activate.m_nBitsPerPixel = 32;
    activate.m_nClippedRectRight = static_cast<std::int16_t>(kSide);
    activate.m_nClippedRectBottom = static_cast<std::int16_t>(kSide);
    std::vector<std::uint8_t> stream = SaveToBytes(activate);
    const std::vector<std::uint8_t> frameEnd = SaveToBytes(COrluneMessageDemoFrameEnd());
    for (int i = 0; i < kFrameEnds; ++i) {
        stream.insert(stream.end(), frameEnd.begin(), frameEnd.end());
    }

    ASSERT_TRUE(ResetPeakResident());
    const std::uint64_t before = ProcStatusBytes("VmRSS");
    ASSERT_NE(before, 0u);
    ASSERT_TRUE(sender.Write(stream));
    const bool stopped = m_spSink->WaitFor("DemoStop");
    const std::uint64_t peak = ProcStatusBytes("VmHWM");
    m_spSink->HoldDemoFrame(false);
    EXPECT_TRUE(stopped) << "the demo did not end";
    EXPECT_LT(peak - before, kOversizedFrame)
        << "resident " << before / (1 << 20) << " MiB before the stream, " << peak / (1 << 20) << " MiB at its peak";
}

}  // namespace orlune::test
