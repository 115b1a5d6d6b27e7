#include <gtest/gtest.h>

#include <set>

#include "OrlunePasswordGenerator.h"

namespace {

const std::string kClassroomAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";

TEST(OrlunePasswordGenerator, DrawsCountCharactersFromTheAlphabet) {
    COrlunePasswordGenerator generator;
    EXPECT_EQ(generator.GeneratePassword(0, kClassroomAlphabet), "");
    EXPECT_EQ(generator.GeneratePassword(8, ""), "");

    const std::string code = generator.GeneratePassword(8, kClassroomAlphabet);
    ASSERT_EQ(code.size(), 8u);
    for (const char c : code) {
        EXPECT_NE(kClassroomAlphabet.find(c), std::string::npos) << c;
    }
    EXPECT_EQ(generator.GeneratePassword(5, "Q"), "QQQQQ");
}

TEST(OrlunePasswordGenerator, ReachesEveryCharacter) {
    // 4000 draws miss one of 36 characters with a chance below 1e-40.
    COrlunePasswordGenerator generator;
    const std::string drawn = generator.GeneratePassword(4000, kClassroomAlphabet);
    const std::set<char> seen(drawn.begin(), drawn.end());
    EXPECT_EQ(seen, std::set<char>(kClassroomAlphabet.begin(), kClassroomAlphabet.end()));
}

TEST(OrlunePasswordGenerator, InstancesAreSeededApart) {
    COrlunePasswordGenerator first;
    COrlunePasswordGenerator second;
    EXPECT_NE(first.GeneratePassword(32, kClassroomAlphabet), second.GeneratePassword(32, kClassroomAlphabet));
}

}  // namespace
