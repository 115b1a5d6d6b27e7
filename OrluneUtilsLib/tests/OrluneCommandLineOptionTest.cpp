#include <gtest/gtest.h>

#include "OrluneCommandLineOption.h"

namespace {

using orlune::COrluneCommandLineOption;

TEST(OrluneCommandLineOption, TakesOnlyTheNamedOptionWithItsEqualsSign) {
    const struct {
        const char* pszArg;
        bool bTaken;
        const char* pszValue;
    } cases[] = {
        {"--run-dir=/tmp/x", true, "/tmp/x"}, {"--run-dir=", true, ""},
        {"--run-dir=a=b", true, "a=b"},       {"--run-dir", false, ""},
        {"--run-dirs=/tmp/x", false, ""},     {"-run-dir=/tmp/x", false, ""},
        {"x--run-dir=/tmp/x", false, ""},
    };
    for (const auto& c : cases) {
        std::string strValue;
        EXPECT_EQ(COrluneCommandLineOption::Take(c.pszArg, "run-dir", strValue), c.bTaken) << c.pszArg;
        EXPECT_EQ(strValue, c.pszValue) << c.pszArg;
    }
}

TEST(OrluneCommandLineOption, MillisecondsAreANonNegativeLeadingNumber) {
    const struct {
        const char* pszValue;
        bool bParsed;
        long nMs;
    } cases[] = {
        {"0", true, 0},    {"250", true, 250}, {"250ms", true, 250}, {"", false, -1},
        {"-1", false, -1}, {"+5", false, -1},  {"abc", false, -1},   {"99999999999999999999", false, -1},
    };
    for (const auto& c : cases) {
        std::chrono::milliseconds value(-1);
        EXPECT_EQ(COrluneCommandLineOption::ParseMs(c.pszValue, value), c.bParsed) << c.pszValue;
        EXPECT_EQ(value.count(), c.nMs) << c.pszValue;
    }
}

}  // namespace
