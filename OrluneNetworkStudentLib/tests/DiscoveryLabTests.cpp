// Teacher and student discovery engines on two hosts of a namespace lab, with
// a third host that captures the datagrams as they cross the wire.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "IOrluneEntityInfo.h"
#include "OrluneBaseConverter.h"
#include "OrluneDiscoveryTestSupport.h"
#include "OrluneFakeDataRequest.h"
#include "OrluneMessageStudentConnectRequest.h"
#include "OrluneMessageTeacherAnnounce.h"
#include "OrluneMessageTeacherConnectRequest.h"
#include "OrluneNetnsLab.h"
#include "OrluneStudentDiscoveryEngine.h"
#include "OrluneTeacherDiscoveryEngine.h"
#include "OrluneTestDatagramPort.h"
#include "RepositoryTransientManager.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kLabDiscoveryPort = 47301;  // inside the lab only
constexpr unsigned kTeacherHost = 0;
constexpr unsigned kStudentHost = 1;
constexpr unsigned kObserverHost = 2;
constexpr auto kWatchdog = 15s;

std::uint16_t TypeOf(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() < 11 ? 0 : static_cast<std::uint16_t>(bytes[8] | (bytes[9] << 8));
}

struct Captured {
    COrluneTestDatagramPort::Datagram datagram;
    Clock::time_point at;
};

// The next datagram of that type, skipping others; nothing after timeout.
std::optional<Captured> NextOfType(COrluneTestDatagramPort& port, std::uint16_t type,
                                   std::chrono::milliseconds timeout = kWatchdog) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        auto datagram =
            port.Receive(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()) + 1ms);
        if (datagram && TypeOf(datagram->bytes) == type) {
            return Captured{*datagram, Clock::now()};
        }
    }
    return std::nullopt;
}

class DiscoveryLab : public testing::Test {
protected:
    void SetUp() override {
        ORLUNE_SKIP_WITHOUT_PRIVATE_NETNS();
        m_spLab = std::make_unique<COrluneNetnsLab>(3);
        if (!m_spLab->IsReady()) {
            GTEST_SKIP() << "namespace lab not available: " << m_spLab->GetReason();
        }
        m_spTeacherData->m_strMachineId = "TEACHER-MACHINE";
        m_spTeacherData->m_strMachineName = u"teacher";
        m_spTeacherData->m_nDiscoveryPort = kLabDiscoveryPort;
        m_spStudentData->m_strMachineId = "STUDENT-1";
        m_spStudentData->m_strMachineName = u"student-one";
        m_spStudentData->m_nDiscoveryPort = kLabDiscoveryPort;

        ASSERT_TRUE(m_spRepository->CreateClassroom(m_spClassroom));
        m_spClassroom->SetName(u"Room 12");
        AddStudent("S1", m_spLab->GetAddress(kStudentHost), "STUDENT-1", u"student-one", false);
        AddStudent("S2", m_spLab->GetAddress(kObserverHost), "STUDENT-2", u"observer", false);
        AddStudent("S3", 0, "STUDENT-3", u"nowhere", false);
        AddStudent("S4", COrluneNetnsLab::GetAddress(8), "STUDENT-4", u"present", true);

        m_spTeacher = std::make_shared<COrluneTeacherDiscoveryEngine>(m_spTeacherData);
        m_spTeacher->Advise(m_spTeacherSink);
        m_spStudent = std::make_shared<COrluneStudentDiscoveryEngine>(m_spStudentData);
        m_spStudent->Advise(m_spStudentSink);
        ASSERT_TRUE(m_spLab->RunIn(kObserverHost, [&] { return m_observer.Bind(kLabDiscoveryPort); }));
    }

    void TearDown() override {
        if (m_spTeacher) {
            m_spTeacher->Stop(true);
        }
        if (m_spStudent) {
            m_spStudent->Stop();
        }
    }

    void AddStudent(const std::string& id, std::uint32_t address, const std::string& machineId,
                    const orlune::q_string& name, bool connected) {
        std::shared_ptr<IOrluneEntityUser> student;
        ASSERT_TRUE(m_spRepository->CreateUser(student));
        student->SetId(id);
        student->SetPersistent(true);
        student->SetConnected(connected);
        auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(student);
        info->SetIPAddress(address);
        info->SetMachineId(machineId);
        info->SetMachineName(name);
        ASSERT_TRUE(m_spClassroom->AddUser(student));
    }

    bool StartTeacher() {
        return m_spLab->RunIn(kTeacherHost, [&] { return m_spTeacher->Start(m_spClassroom); });
    }
    bool StartStudent() {
        return m_spLab->RunIn(kStudentHost, [&] { return m_spStudent->Start(); });
    }

    std::vector<std::uint8_t> ExpectedAnnounce(std::uint32_t flag) const {
        return COrluneWireBytes()
            .U32(flag)
            .Str("TEACHER-MACHINE")
            .WStr(u"teacher")
            .Str(m_spClassroom->GetId())
            .WStr(u"Room 12")
            .AppInfo("1.0.7", 7, 2, 0)
            .Message(1, 1);
    }

    // Waits until the marker, broadcast from the teacher's host, arrives at
    // the observer; what came before it is returned.
    std::vector<std::uint16_t> TypesBeforeMarker() {
        const std::vector<std::uint8_t> marker = {'m', 'a', 'r', 'k'};
        COrluneTestDatagramPort sender;
        EXPECT_TRUE(m_spLab->RunIn(kTeacherHost, [&] {
            return sender.SendTo(marker, COrluneNetnsLab::GetBroadcastAddress(), kLabDiscoveryPort);
        }));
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

    std::unique_ptr<COrluneNetnsLab> m_spLab;
    std::shared_ptr<COrluneFakeTeacherData> m_spTeacherData = std::make_shared<COrluneFakeTeacherData>();
    std::shared_ptr<COrluneFakeStudentData> m_spStudentData = std::make_shared<COrluneFakeStudentData>();
    std::shared_ptr<CRepositoryTransientManager> m_spRepository = std::make_shared<CRepositoryTransientManager>();
    std::shared_ptr<IOrluneEntityClassroom> m_spClassroom;
    std::shared_ptr<COrluneRecordingClassroomSink> m_spTeacherSink = std::make_shared<COrluneRecordingClassroomSink>();
    std::shared_ptr<COrluneRecordingClassroomSink> m_spStudentSink = std::make_shared<COrluneRecordingClassroomSink>();
    std::shared_ptr<COrluneTeacherDiscoveryEngine> m_spTeacher;
    std::shared_ptr<COrluneStudentDiscoveryEngine> m_spStudent;
    COrluneTestDatagramPort m_observer;
};

TEST_F(DiscoveryLab, TheTeacherAnnouncesAtOnceAndEveryTwoSecondsAndAsksExactlyTheAbsentStudentsWithAnAddress) {
    ASSERT_TRUE(StartStudent());
    ASSERT_TRUE(StartTeacher());

    // The observer is student S2: its connect request comes by unicast.
    auto request = NextOfType(m_observer, 6);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->datagram.nSender, m_spLab->GetAddress(kTeacherHost));
    EXPECT_EQ(request->datagram.nSenderPort, kLabDiscoveryPort);
    EXPECT_EQ(request->datagram.bytes, COrluneWireBytes()
                                           .Str("TEACHER-MACHINE")
                                           .WStr(u"teacher")
                                           .Str(m_spClassroom->GetId())
                                           .WStr(u"Room 12")
                                           .Str("STUDENT-2")
                                           .WStr(u"observer")
                                           .AppInfo("1.0.7", 7, 2, 0)
                                           .Message(6, 1));

    auto first = NextOfType(m_observer, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->datagram.nSender, m_spLab->GetAddress(kTeacherHost));
    EXPECT_EQ(first->datagram.bytes, ExpectedAnnounce(0));
    auto second = NextOfType(m_observer, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->datagram.bytes, ExpectedAnnounce(0));
    const auto gap = second->at - first->at;
    EXPECT_GT(gap, 1500ms);
    EXPECT_LT(gap, 3500ms);

    // The student engine hears the announce with the teacher's address, and
    // only its own connect request.
    auto heard = m_spStudentSink->WaitForDiscovery(
        [](const COrluneMessageBase& m) { return m.GetMsgType() == orlune::eTeacherAnnounce; }, kWatchdog);
    ASSERT_TRUE(heard);
    EXPECT_EQ(static_cast<COrluneMessageTeacherAnnounce&>(*heard).m_nIPAddress, m_spLab->GetAddress(kTeacherHost));
    EXPECT_FALSE(static_cast<COrluneMessageTeacherAnnounce&>(*heard).GetOpenEnrollment());
    ASSERT_TRUE(m_spStudentSink->WaitForDiscovery(
        [](const COrluneMessageBase& m) { return m.GetMsgType() == orlune::eTeacherConnectRequest; }, kWatchdog));
    for (const auto& message : m_spStudentSink->Discovery()) {
        if (message->GetMsgType() == orlune::eTeacherConnectRequest) {
            EXPECT_EQ(static_cast<COrluneMessageTeacherConnectRequest&>(*message).m_strUserMachineId, "STUDENT-1");
        }
    }
    // Nothing else was asked at the observer's address between two ticks.
    for (std::uint16_t type : TypesBeforeMarker()) {
        EXPECT_TRUE(type == 1 || type == 2 || type == 6) << type;
    }
}

TEST_F(DiscoveryLab, TheStudentAnnouncesEveryFiveSecondsAndAsksTheTeacherOfACode) {
    ASSERT_TRUE(StartTeacher());
    ASSERT_TRUE(StartStudent());

    const auto expected =
        COrluneWireBytes().Str("STUDENT-1").WStr(u"student-one").AppInfo("1.0.7", 7, 2, 0).Message(2, 1);
    auto first = NextOfType(m_observer, 2);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->datagram.nSender, m_spLab->GetAddress(kStudentHost));
    EXPECT_EQ(first->datagram.bytes, expected);

    std::string code;
    ASSERT_TRUE(orlune::Base36IPEncode(m_spLab->GetAddress(kTeacherHost), code));
    for (char& c : code) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    ASSERT_TRUE(m_spStudent->RequestConnection(code));
    auto request = m_spTeacherSink->WaitForDiscovery(
        [](const COrluneMessageBase& m) { return m.GetMsgType() == orlune::eStudentConnectRequest; }, kWatchdog);
    ASSERT_TRUE(request);
    const auto& connect = static_cast<COrluneMessageStudentConnectRequest&>(*request);
    EXPECT_EQ(connect.m_strClassroomCode, code);
    EXPECT_EQ(connect.m_nIPAddress, m_spLab->GetAddress(kStudentHost));
    EXPECT_EQ(connect.m_strMachineId, "STUDENT-1");

    auto second = NextOfType(m_observer, 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->datagram.bytes, expected);
    const auto gap = second->at - first->at;
    EXPECT_GT(gap, 4000ms);
    EXPECT_LT(gap, 6500ms);
}

TEST_F(DiscoveryLab, ANonSilentStopSendsOneLeavingAndClosesOnceItWentOut) {
    ASSERT_TRUE(StartTeacher());
    ASSERT_TRUE(NextOfType(m_observer, 1));

    ASSERT_TRUE(m_spTeacher->Stop(false));
    auto leaving = NextOfType(m_observer, 3);
    ASSERT_TRUE(leaving);
    EXPECT_EQ(leaving->datagram.bytes,
              COrluneWireBytes().Str("TEACHER-MACHINE").Str(m_spClassroom->GetId()).Message(3, 1));
    const auto deadline = Clock::now() + kWatchdog;
    while (m_spTeacher->IsConnectionActive() && Clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(m_spTeacher->IsConnectionActive());
    for (std::uint16_t type : TypesBeforeMarker()) {
        EXPECT_NE(type, 1);
        EXPECT_NE(type, 3);
        EXPECT_NE(type, 6);
    }
}

TEST_F(DiscoveryLab, ASilentStopSendsNothingAndAnOpenClassroomSetsTheFlag) {
    m_spClassroom->SetOpenEnrollment(true);
    ASSERT_TRUE(StartTeacher());
    auto announce = NextOfType(m_observer, 1);
    ASSERT_TRUE(announce);
    EXPECT_EQ(announce->datagram.bytes, ExpectedAnnounce(0x8000));

    ASSERT_TRUE(m_spTeacher->Stop(true));
    EXPECT_FALSE(m_spTeacher->IsConnectionActive());
    // Whatever was on its way before the stop may still arrive; a leaving
    // message never does.
    for (std::uint16_t type : TypesBeforeMarker()) {
        EXPECT_NE(type, 3);
    }
}

TEST_F(DiscoveryLab, OneEngineGoingAwayLeavesTheOthersSocketWorking) {
    ASSERT_TRUE(StartStudent());
    ASSERT_TRUE(StartTeacher());
    ASSERT_TRUE(NextOfType(m_observer, 1));

    m_spStudent->Stop();
    m_spStudent.reset();
    auto before = m_spTeacherSink->Discovery().size();
    ASSERT_TRUE(NextOfType(m_observer, 1));
    ASSERT_TRUE(NextOfType(m_observer, 1));
    // The teacher still receives too: its own announces come back to it.
    EXPECT_TRUE(m_spTeacherSink->WaitForDiscovery(
        [](const COrluneMessageBase& m) { return m.GetMsgType() == orlune::eTeacherAnnounce; }, kWatchdog, before));
}

}  // namespace
