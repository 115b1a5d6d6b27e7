#include "OrluneCompareNoCase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int Sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(CompareNoCase, EightBitCases) {
    struct Case {
        std::string a;
        std::string b;
        int sign;
    };
    const Case cases[] = {
        {"ABC", "abc", 0},
        {"abc", "abcd", -1},
        {"abcd", "abc", 1},
        {"abd", "abc", 1},
        {"", "", 0},
        {"", "a", -1},
        {"Z", "a", 1},                 // folded: 'z' > 'a'
        {"[", "a", -1},                // '[' (0x5B) is not a letter and stays below 'a'
        {"\xC3\x84", "\xC3\xA4", -1},  // non-ASCII bytes do not fold
        {"\xFF", "a", 1},              // bytes compare unsigned
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(orlune::CompareNoCase(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(CompareNoCase, EightBitReturnsTheByteDifference) {
    EXPECT_EQ(orlune::CompareNoCase(std::string("abd"), std::string("ABC")), 'd' - 'c');
}

TEST(CompareNoCase, Utf16Cases) {
    struct Case {
        std::u16string a;
        std::u16string b;
        int result;
    };
    const Case cases[] = {
        {u"Machine-01", u"MACHINE-01", 0},
        {u"abc", u"abcd", -1},
        {u"abd", u"abc", 1},
        {u"\u00C4", u"\u00E4", -1},  // only ASCII letters fold
        {u"\uFFFF", u"a", 1},        // units compare unsigned
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orlune::CompareNoCase(c.a, c.b), c.result);
    }
}

TEST(CompareNoCase, LeavesTheCallersStringsUntouched) {
    std::string a = "ABC";
    std::string b = "abc";
    orlune::CompareNoCase(a, b);
    EXPECT_EQ(a, "ABC");
}

}  // namespace
