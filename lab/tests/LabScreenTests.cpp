// The lab's own screen as the benchmarks drive it: a teacher's screen that
// changes wholly between two captures.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "LabClassroom.h"

namespace {

TEST_F(LabClassroom, AChangingScreenGivesTheDemoANewPictureInEveryFrame) {
    const std::string id = StartClassroom(true);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(JoinAll(id, {1}));
    ASSERT_TRUE(Teacher().Do("screen changing on"));
    const std::size_t from = Student(1).LineCount();
    ASSERT_TRUE(Teacher().Do("demo start 1"));
    constexpr std::size_t kFrames = 4;
    ASSERT_TRUE(Student(1).WaitUntil([&](const std::vector<std::string>& lines) {
        std::size_t frames = 0;
        for (std::size_t i = from; i < lines.size(); ++i) {
            frames += lines[i].rfind("frame ", 0) == 0 ? 1 : 0;
        }
        return frames >= kFrames;
    }));
    std::set<std::string> hashes;
    for (const std::string& frame : Student(1).Matching("frame", {}, from)) {
        EXPECT_EQ(CLabProcess::Field(frame, "size"), "640x360");
        hashes.insert(CLabProcess::Field(frame, "hash"));
    }
    EXPECT_GE(hashes.size(), kFrames) << "every frame shows a picture of its own";
    EXPECT_TRUE(Teacher().Do("screen changing off"));
    EXPECT_FALSE(Teacher().Do("screen changing maybe"));
    ASSERT_TRUE(Teacher().Do("demo stop"));
}

}  // namespace
