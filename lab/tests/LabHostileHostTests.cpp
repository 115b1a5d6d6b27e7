// A second computer on the classroom's network that is no teacher of it:
// what it says in a teacher's name must not take a classroom away from the
// teacher that runs it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "LabClassroom.h"
#include "OrluneMemStorage.h"
#include "OrluneMessageTeacherAnnounce.h"
#include "OrluneMessageTeacherLeaving.h"
#include "OrluneTestDatagramPort.h"

namespace {

// The students' discovery port: the lab processes run with the default one.
constexpr std::uint16_t kDiscoveryPort = 60001;

std::vector<std::uint8_t> Bytes(const COrluneMessageBase& message) {
    COrluneMemStorage storage;
    std::uint32_t count = 0;
    if (!message.Save(storage) || !storage.GetWrittenBytesCount(count)) {
        return {};
    }
    const std::uint8_t* data = storage.GetAsMemoryBuffer();
    return std::vector<std::uint8_t>(data, data + count);
}

std::vector<std::uint8_t> Announce(const std::string& classroomId) {
    COrluneMessageTeacherAnnounce announce;
    announce.m_strMachineId = "LAB-T";
    announce.m_strMachineName = u"teacher";
    announce.m_strClassroomId = classroomId;
    announce.m_strClassroomName = u"Physics";
    announce.SetOpenEnrollment(true);
    return Bytes(announce);
}

std::vector<std::uint8_t> Leaving(const std::string& classroomId) {
    COrluneMessageTeacherLeaving leaving;
    leaving.m_strMachineId = "LAB-T";
    leaving.m_strClassroomId = classroomId;
    return Bytes(leaving);
}

// The spare host tells the students that the classroom's teacher left, then
// announces the classroom as its own, and then a classroom of its own that
// marks the end of what it sent. It goes on doing so each time the teacher
// announces, while the teacher invites a student saved meanwhile.
TEST_F(LabClassroom, ASpoofedTeacherLeavingMovesNoClassroomAndASavedStudentStillJoins) {
    const std::string id = StartClassroom(true);
    ASSERT_FALSE(id.empty());
    const std::string teacherIp = "ip=" + COrluneNetnsLab::GetAddressText(kTeacher);
    const std::string spoofIp = "ip=" + COrluneNetnsLab::GetAddressText(kSpareHost);
    const std::vector<unsigned> targets{1, 2};
    std::vector<std::size_t> from;
    for (const unsigned n : targets) {
        ASSERT_TRUE(Student(n).WaitFor("available", {"id=" + id, teacherIp})) << n;
        from.push_back(Student(n).LineCount());
    }

    // On the discovery port, where the teacher's announces arrive too.
    COrluneTestDatagramPort port;
    ASSERT_TRUE(m_spLab->RunIn(kSpareHost, [&] { return port.Bind(kDiscoveryPort); }));
    const std::string marker = "decoy-" + id;
    const auto attack = [&] {
        bool ok = true;
        for (const unsigned n : targets) {
            const std::uint32_t student = COrluneNetnsLab::GetAddress(n);
            for (const auto& bytes : {Leaving(id), Announce(id), Announce(marker)}) {
                ok = !bytes.empty() && port.SendTo(bytes, student, kDiscoveryPort) && ok;
            }
        }
        return ok;
    };
    ASSERT_TRUE(attack());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        CLabProcess& student = Student(targets[i]);
        ASSERT_TRUE(student.WaitFor("available", {"id=" + marker, spoofIp}, from[i])) << targets[i];
        EXPECT_TRUE(student.Matching("unavailable", {"id=" + id}, from[i]).empty()) << targets[i];
        EXPECT_TRUE(student.Matching("available", {"id=" + id, spoofIp}, from[i]).empty()) << targets[i];
    }

    // The teacher's invitations still count: a student saved now joins it,
    // though the spare host says its piece again after each of the
    // teacher's announces.
    ASSERT_TRUE(Teacher().Do("save " + MachineId(1) + " " + COrluneNetnsLab::GetAddressText(1)));
    const auto deadline = CLabProcess::Clock::now() + CLabProcess::kWatchdog;
    bool joined = false;
    while (!joined && CLabProcess::Clock::now() < deadline) {
        const auto heard = port.Receive(std::chrono::seconds(3));
        if (heard && heard->nSender == COrluneNetnsLab::GetAddress(kTeacher)) {
            ASSERT_TRUE(attack());
        }
        joined = !Student(1).Matching("state Connected", {}, from[0]).empty();
    }
    ASSERT_TRUE(joined) << "the saved student never joined its teacher";
    EXPECT_EQ(CLabProcess::Field(JoinLine(1), "ip"), COrluneNetnsLab::GetAddressText(1));
    for (std::size_t i = 0; i < targets.size(); ++i) {
        EXPECT_TRUE(Student(targets[i]).Matching("unavailable", {"id=" + id}, from[i]).empty()) << targets[i];
    }
}

}  // namespace
