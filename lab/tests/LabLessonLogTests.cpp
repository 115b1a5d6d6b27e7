// A whole lesson as a school runs it, and what every process of it writes to
// its log: students join, the teacher gives commands, a student leaves on
// its own, the teacher opens another classroom while the first runs, some
// students join that one, and the teacher stops it. Nothing of this is a
// fault, so no process may write a WARNING or ERROR line about it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LabClassroom.h"
#include "OrluneLogCapture.h"

namespace {

// Lines a lesson may write at WARNING or ERROR, each with why.
const std::vector<std::string> kAllowed = {
    // As the teacher opens another classroom, a student's picture
    // connection of the class that ended may reach the new one before the
    // student heard of the end; the teacher closes it. The line stays a
    // warning: the same check turns away a computer that claims another
    // student's id.
    "COrluneThumbnailReceiverEngine::OnReceivedEvent - a connection from ",
};

bool Allowed(const std::string& text) {
    for (const std::string& allowed : kAllowed) {
        if (text.find(allowed) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The WARNING and ERROR records of a process's log, "SEVERITY text".
std::vector<std::string> Complaints(const std::string& folder) {
    std::vector<std::string> found;
    const auto records = orlune::test::ReadLogRecords(folder);
    EXPECT_FALSE(records.empty()) << folder;
    for (const auto& record : records) {
        if (record.strSeverity != "INFO" && record.strSeverity != "DEBUG" && record.strSeverity != "TRACE" &&
            !Allowed(record.strText)) {
            found.push_back(record.strSeverity + " " + record.strText);
        }
    }
    return found;
}

}  // namespace

class LabLesson : public LabClassroom {
protected:
    // The student joins the classroom announced after line from of its
    // output; true once it is connected and the teacher saw it join after
    // line teacherFrom of its own.
    bool Join(unsigned n, const std::string& classroomId, std::size_t from, std::size_t teacherFrom) {
        return Student(n).WaitFor("available", {"id=" + classroomId}, from) && Student(n).Do("join " + classroomId) &&
               Student(n).WaitFor("state Connected", {}, from) &&
               Teacher().WaitFor("join", {"machine=" + MachineId(n)}, teacherFrom);
    }
};

TEST_F(LabLesson, ALessonWritesNoWarningOrErrorLine) {
    const std::string physics = StartClassroom(true);
    ASSERT_FALSE(physics.empty());
    ASSERT_TRUE(JoinAll(physics));

    // Commands to the whole class, and their ends.
    ASSERT_TRUE(Teacher().Do("select all"));
    ASSERT_TRUE(Teacher().Do("attention text Eyes front"));
    ASSERT_TRUE(Teacher().Do("web start"));
    ASSERT_TRUE(Teacher().Do("liveview start"));
    for (unsigned n = 1; n <= kStudents; ++n) {
        ASSERT_TRUE(Student(n).WaitFor("attention text=Eyes front")) << n;
        ASSERT_TRUE(Student(n).WaitFor("lockweb start")) << n;
        ASSERT_TRUE(Student(n).WaitFor("liveview start")) << n;
    }
    ASSERT_TRUE(Teacher().Do("attention stop"));
    ASSERT_TRUE(Teacher().Do("web stop"));
    ASSERT_TRUE(Teacher().Do("liveview stop"));
    for (unsigned n = 1; n <= kStudents; ++n) {
        ASSERT_TRUE(Student(n).WaitFor("attentionstop")) << n;
        ASSERT_TRUE(Student(n).WaitFor("lockweb stop")) << n;
        ASSERT_TRUE(Student(n).WaitFor("liveview stop")) << n;
    }

    // A student leaves on its own.
    std::size_t from = Student(4).LineCount();
    ASSERT_TRUE(Student(4).Do("leave"));
    ASSERT_TRUE(Student(4).WaitFor("state Disconnected", {}, from));
    ASSERT_TRUE(Teacher().WaitFor("leave", {"machine=" + MachineId(4)}));

    // The teacher opens another classroom while this one runs: as the
    // application does it, the class ends and the other one starts as soon
    // as it has.
    std::vector<std::size_t> studentFrom;
    for (unsigned n = 1; n <= kStudents; ++n) {
        studentFrom.push_back(Student(n).LineCount());
    }
    std::size_t teacherFrom = Teacher().LineCount();
    ASSERT_TRUE(Teacher().Do("classroom open Chemistry"));
    ASSERT_TRUE(Teacher().Do("stop"));
    ASSERT_TRUE(Teacher().WaitFor("state Stopped", {}, teacherFrom));
    ASSERT_TRUE(Teacher().Do("start"));
    ASSERT_TRUE(Teacher().WaitFor("state Started", {}, teacherFrom));
    const auto line = Teacher().WaitFor("classroom ", {}, teacherFrom);
    ASSERT_TRUE(line);
    const std::string chemistry = CLabProcess::Field(Teacher().Lines()[*line], "id");
    ASSERT_FALSE(chemistry.empty());
    ASSERT_NE(chemistry, physics);
    for (unsigned n = 1; n <= 3; ++n) {
        ASSERT_TRUE(Student(n).WaitFor("state Disconnected", {}, studentFrom[n - 1])) << n;
    }
    for (unsigned n = 1; n <= 2; ++n) {
        ASSERT_TRUE(Join(n, chemistry, studentFrom[n - 1], teacherFrom)) << n;
    }

    // The teacher ends the lesson.
    for (unsigned n = 1; n <= 2; ++n) {
        studentFrom[n - 1] = Student(n).LineCount();
    }
    ASSERT_TRUE(Teacher().Do("stop"));
    ASSERT_TRUE(Teacher().WaitFor("state Stopped", {}, teacherFrom));
    for (unsigned n = 1; n <= 2; ++n) {
        ASSERT_TRUE(Student(n).WaitFor("state Disconnected", {}, studentFrom[n - 1])) << n;
    }

    // Every process ends, so that its log is whole.
    ASSERT_TRUE(Teacher().Finish());
    for (unsigned n = 1; n <= kStudents; ++n) {
        ASSERT_TRUE(Student(n).Finish()) << n;
    }
    EXPECT_EQ(Complaints(LogFolder("teacher")), std::vector<std::string>{}) << "teacher";
    for (unsigned n = 1; n <= kStudents; ++n) {
        EXPECT_EQ(Complaints(LogFolder("student" + std::to_string(n))), std::vector<std::string>{}) << "student " << n;
    }
}
