// A student computer whose network cable is pulled in the middle of a
// lesson: the teacher must notice on its own (the student cannot say
// goodbye) and the rest of the class must go on.

#include <gtest/gtest.h>

#include <string>

#include "LabClassroom.h"

namespace {

TEST_F(LabClassroom, AStudentWhoseCableIsCutIsReportedGoneWhileTheOthersGoOn) {
    const std::string id = StartClassroom(true);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(JoinAll(id));

    // Cut at once: the student may not have sent a picture yet, so nothing
    // on the picture channel speaks for it and only its classroom link can
    // tell that it is gone.
    const unsigned cut = 2;
    const std::size_t from = Teacher().LineCount();
    ASSERT_TRUE(m_spLab->SetCable(cut, false));
    // Nothing arrives from the cut student any more: its picture connection
    // times out after 10 s once it has carried a picture, its classroom link
    // fails after 20 s of silence; either ends its participation well within
    // the watchdog.
    const auto leave = Teacher().WaitFor("leave", {"machine=" + MachineId(cut)}, from, std::chrono::seconds(60));
    ASSERT_TRUE(leave) << "the teacher never reported the cut student's leave";

    // The others are neither reported gone nor left without pictures: each
    // sends thumbnails after the cut student's leave.
    for (unsigned n = 1; n <= kStudents; ++n) {
        if (n == cut) {
            continue;
        }
        EXPECT_TRUE(Teacher().WaitFor("thumbnail", {"machine=" + MachineId(n)}, *leave + 1)) << n;
        EXPECT_TRUE(Teacher().Matching("leave", {"machine=" + MachineId(n)}, from).empty()) << n;
        EXPECT_TRUE(Student(n).Matching("state Disconnected").empty()) << n;
    }
    // One leave for the cut student, and no picture of it after that.
    EXPECT_EQ(Teacher().Matching("leave", {"machine=" + MachineId(cut)}, from).size(), 1u);
    EXPECT_TRUE(Teacher().Matching("thumbnail", {"machine=" + MachineId(cut)}, *leave + 1).empty());

    ASSERT_TRUE(m_spLab->SetCable(cut, true));
}

}  // namespace
