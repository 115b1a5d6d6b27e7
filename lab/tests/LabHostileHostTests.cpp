// A second computer on the classroom's network that is no teacher of it:
// what it says in a teacher's name must not take a classroom away from the
// teacher that runs it.

#include <gtest/gtest.h>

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
// marks the end of what it sent.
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

    const std::string marker = "decoy-" + id;
    const bool sent = m_spLab->RunIn(kSpareHost, [&] {
        COrluneTestDatagramPort port;
        bool ok = true;
        for (const unsigned n : targets) {
            const std::uint32_t student = COrluneNetnsLab::GetAddress(n);
            for (const auto& bytes : {Leaving(id), Announce(id), Announce(marker)}) {
                ok = !bytes.empty() && port.SendTo(bytes, student, kDiscoveryPort) && ok;
            }
        }
        return ok;
    });
    ASSERT_TRUE(sent);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        CLabProcess& student = Student(targets[i]);
        ASSERT_TRUE(student.WaitFor("available", {"id=" + marker, spoofIp}, from[i])) << targets[i];
        EXPECT_TRUE(student.Matching("unavailable", {"id=" + id}, from[i]).empty()) << targets[i];
        EXPECT_TRUE(student.Matching("available", {"id=" + id, spoofIp}, from[i]).empty()) << targets[i];
    }

    // The teacher's invitations still count: a student saved now joins it.
    ASSERT_TRUE(Teacher().Do("save " + MachineId(1) + " " + COrluneNetnsLab::GetAddressText(1)));
    const auto connecting = Student(1).WaitFor("state Connecting", {}, from[0]);
    ASSERT_TRUE(connecting);
    ASSERT_TRUE(Student(1).WaitFor("state Connected", {}, *connecting + 1));
    EXPECT_EQ(CLabProcess::Field(JoinLine(1), "ip"), COrluneNetnsLab::GetAddressText(1));
}

}  // namespace
