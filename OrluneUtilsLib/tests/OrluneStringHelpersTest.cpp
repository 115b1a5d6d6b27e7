#include <gtest/gtest.h>

#include <array>

#include "OrluneTestLogLines.h"
#include "OrluneStringHelpers.h"

namespace {

using orlune::q_string;

TEST(OrluneStringHelpers, Utf16ToUtf8) {
    const struct {
        const char* name;
        q_string text;
        std::string utf8;  // empty for invalid input
        bool valid;
    } cases[] = {
        {"empty", u"", "", true},
        {"ascii", u"abc", "abc", true},
        {"two bytes", u"\u00E9", "\xC3\xA9", true},
        {"three bytes", u"\u20AC", "\xE2\x82\xAC", true},
        {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80", true},
        {"highest code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF", true},
        {"inner NUL kept", q_string(u"a\0b", 3), std::string("a\0b", 3), true},
        {"lone high surrogate", q_string(1, char16_t(0xD800)), "", false},
        {"lone low surrogate", q_string(1, char16_t(0xDC00)), "", false},
        {"high surrogate then letter", q_string{char16_t(0xD83D), u'a'}, "", false},
        {"high surrogate at end", q_string{u'x', char16_t(0xD83D)}, "", false},
        {"pair reversed", q_string{char16_t(0xDE00), char16_t(0xD83D)}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        COrluneLogCapture capture(orlune::eError);
        EXPECT_EQ(orlune::q_string_To_utf8(c.text), c.utf8);
        if (c.valid) {
            EXPECT_TRUE(LogLines(capture).empty());
            EXPECT_EQ(orlune::utf8_To_q_string(c.utf8), c.text.substr(0, c.text.find(u'\0')));
        } else {
            ExpectOneFailureLine(capture);
        }
    }
}

TEST(OrluneStringHelpers, Utf8ToUtf16) {
    const struct {
        const char* name;
        std::string utf8;
        q_string text;  // empty for invalid input
        bool valid;
    } cases[] = {
        {"empty", "", u"", true},
        {"ascii", "abc", u"abc", true},
        {"two bytes", "\xC3\xA9", u"\u00E9", true},
        {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600", true},
        {"byte-order mark kept",
         "\xEF\xBB\xBF"
         "a",
         u"\uFEFFa", true},
        {"stops at NUL", std::string("abc\0def", 7), u"abc", true},
        {"byte FF", "a\xFF", u"", false},
        {"cut two-byte sequence", "a\xC3", u"", false},
        {"cut three-byte sequence", "\xE2\x82", u"", false},
        {"lone continuation byte", "\x80", u"", false},
        {"overlong slash", "\xC0\xAF", u"", false},
        {"encoded surrogate", "\xED\xA0\x80", u"", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        COrluneLogCapture capture(orlune::eError);
        EXPECT_EQ(orlune::utf8_To_q_string(c.utf8), c.text);
        if (c.valid) {
            EXPECT_TRUE(LogLines(capture).empty());
        } else {
            ExpectOneFailureLine(capture);
        }
    }
}

TEST(OrluneStringHelpers, AnsiKeepsOneBytePerUnit) {
    EXPECT_EQ(orlune::ansi_To_q_string("\xE9"), q_string(1, char16_t(0xFFE9)));
    EXPECT_EQ(orlune::q_string_To_ansi(q_string(1, char16_t(0xFFE9))), "\xE9");
    EXPECT_EQ(orlune::q_string_To_ansi(u"\u0141"), "\x41");
    EXPECT_EQ(orlune::ansi_To_q_string("A\x7F"), u"A\u007F");

    std::string allBytes;
    for (int b = 0; b < 256; ++b) {
        allBytes.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(orlune::q_string_To_ansi(orlune::ansi_To_q_string(allBytes)), allBytes);
}

TEST(OrluneStringHelpers, SecureStringCopyAlwaysTerminates) {
    const struct {
        const char* name;
        std::size_t dstUnits;
        q_string src;
        q_string expected;  // the whole destination afterwards
    } cases[] = {
        {"fits", 4, u"abc", q_string(u"abc\0", 4)},
        {"exactly the buffer", 4, u"abcd", q_string(u"abc\0", 4)},
        {"longer", 4, u"abcdef", q_string(u"abc\0", 4)},
        {"short source zero-fills", 4, u"a", q_string(u"a\0\0\0", 4)},
        {"one unit", 1, u"abc", q_string(1, u'\0')},
        {"inner zero copied", 4, q_string(u"a\0b", 3), q_string(u"a\0b\0", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<char16_t, 6> pointerForm;
        pointerForm.fill(u'#');
        ASSERT_TRUE(orlune::SecureStringCopy(pointerForm.data(), c.dstUnits, c.src.data(), c.src.size()));
        EXPECT_EQ(q_string(pointerForm.data(), c.dstUnits), c.expected);
        EXPECT_EQ(pointerForm[c.dstUnits], u'#');  // nothing beyond the buffer

        std::array<char16_t, 6> stringForm;
        stringForm.fill(u'#');
        ASSERT_TRUE(orlune::SecureStringCopy(stringForm.data(), c.dstUnits, c.src));
        EXPECT_EQ(q_string(stringForm.data(), c.dstUnits), c.expected);
        EXPECT_EQ(stringForm[c.dstUnits], u'#');
    }

    char16_t buffer[2] = {u'#', u'#'};
    EXPECT_FALSE(orlune::SecureStringCopy(nullptr, 2, u"a", 1));
    EXPECT_FALSE(orlune::SecureStringCopy(buffer, 0, u"a", 1));
    EXPECT_FALSE(orlune::SecureStringCopy(buffer, 2, nullptr, 1));
    EXPECT_FALSE(orlune::SecureStringCopy(buffer, 0, q_string(u"a")));
    EXPECT_EQ(buffer[0], u'#');
    EXPECT_TRUE(orlune::SecureStringCopy(buffer, 2, q_string()));
    EXPECT_EQ(buffer[0], u'\0');
}

TEST(OrluneStringHelpers, LeadingDecimalNumber) {
    const struct {
        q_string text;
        std::uint32_t value;
        bool logs;
    } cases[] = {
        {u"42", 42, false},
        {u" 7x", 7, false},
        {u"+9", 9, false},
        {u"4294967295", 4294967295u, false},
        {u"4294967296", 0, false},
        {u"-1", 4294967295u, false},
        {u"abc", 0, true},
        {u"", 0, false},
        {u"99999999999999999999", 0, true},  // beyond 64 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(orlune::q_string_To_ansi(c.text));
        COrluneLogCapture capture(orlune::eError);
        EXPECT_EQ(orlune::q_string_To_q_uint32(c.text), c.value);
        if (c.logs) {
            ExpectOneFailureLine(capture);
        } else {
            EXPECT_TRUE(LogLines(capture).empty());
        }
    }
}

}  // namespace
