#include <gtest/gtest.h>

#include "OrluneTestLogLines.h"
#include "OrluneXmlStorage.h"
#include "TreeStorageTestUtils.h"

namespace {

using orlune_test::TextOf;
using orlune_test::ValueAt;

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

TEST(OrluneXmlStorage, EmptyStorageIsTheDeclarationAlone) {
    COrluneXmlStorage storage;
    EXPECT_EQ(TextOf(storage), kDeclaration);
}

TEST(OrluneXmlStorage, ElementsWithoutIndentation) {
    COrluneXmlStorage storage;
    ASSERT_TRUE(storage.WritePair("a", std::int32_t{1}));
    ASSERT_TRUE(storage.WritePair("b.c", std::string("x")));
    EXPECT_EQ(TextOf(storage), kDeclaration + "<a>1</a><b><c>x</c></b>");

    // Unlike JSON, a value and children together are fine.
    ASSERT_TRUE(storage.WritePair("b", std::string("t")));
    ASSERT_TRUE(storage.WritePair("d", 0.1));
    EXPECT_EQ(TextOf(storage), kDeclaration + "<a>1</a><b>t<c>x</c></b><d>0.10000000000000001</d>");
}

TEST(OrluneXmlStorage, ReservedKeysAndEmptyElements) {
    COrluneXmlStorage storage;
    ASSERT_TRUE(storage.WritePair("classroom.<xmlattr>.version", std::string("2")));
    ASSERT_TRUE(storage.WritePair("classroom.<xmlcomment>", std::string(" note ")));
    ASSERT_TRUE(storage.WritePair("classroom.name", std::string("Math")));
    ASSERT_TRUE(storage.WritePair("classroom.users", std::string()));
    ASSERT_TRUE(storage.WritePair("classroom.flag.<xmlattr>.on", std::string("1")));
    EXPECT_EQ(TextOf(storage), kDeclaration +
                                   "<classroom version=\"2\"><!-- note --><name>Math</name><users/>"
                                   "<flag on=\"1\"/></classroom>");
}

TEST(OrluneXmlStorage, EscapedValuesSurviveARoundTrip) {
    COrluneXmlStorage storage;
    ASSERT_TRUE(storage.WritePair("r.special", std::string("a<b & c>\"d'")));
    ASSERT_TRUE(storage.WritePair("r.spaces", std::string("   ")));
    ASSERT_TRUE(storage.WritePair("r.tabs", std::string("\t\n")));
    ASSERT_TRUE(storage.WritePair("r.<xmlattr>.x", std::string("<&>")));
    ASSERT_TRUE(storage.WritePair("r.utf8", std::string("\xC3\xA9")));
    const std::string text = TextOf(storage);
    EXPECT_EQ(text, kDeclaration +
                        "<r x=\"&lt;&amp;&gt;\"><special>a&lt;b &amp; c&gt;&quot;d&apos;</special>"
                        "<spaces>&#32;  </spaces><tabs>\t\n</tabs><utf8>\xC3\xA9</utf8></r>");

    COrluneXmlStorage loaded;
    ASSERT_TRUE(loaded.DeserializeFromString(text));
    EXPECT_EQ(ValueAt(loaded, "r.special"), "a<b & c>\"d'");
    EXPECT_EQ(ValueAt(loaded, "r.spaces"), "   ");
    // The parser keeps text made only of white space, so such values survive.
    EXPECT_EQ(ValueAt(loaded, "r.tabs"), "\t\n");
    EXPECT_EQ(ValueAt(loaded, "r.<xmlattr>.x"), "<&>");
    EXPECT_EQ(ValueAt(loaded, "r.utf8"), "\xC3\xA9");
}

TEST(OrluneXmlStorage, LoadsAClassroomFile) {
    COrluneXmlStorage storage;
    ASSERT_TRUE(
        storage.DeserializeFromString("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                      "<classroom version=\"2\">\n"
                                      "  <!-- saved -->\n"
                                      "  <name>Math &amp; &#233;</name>\n"
                                      "  <code><![CDATA[<raw>]]></code>\n"
                                      "  <users/>\n"
                                      "</classroom>\n"));
    EXPECT_TRUE(storage.HasPair("classroom"));
    EXPECT_FALSE(storage.HasPair("classroom.name"));
    EXPECT_EQ(ValueAt(storage, "classroom.name"), "Math & \xC3\xA9");
    EXPECT_EQ(ValueAt(storage, "classroom.<xmlattr>.version"), "2");
    EXPECT_EQ(ValueAt(storage, "classroom.<xmlcomment>"), " saved ");
    EXPECT_EQ(ValueAt(storage, "classroom.code"), "<raw>");

    std::uint32_t version = 0;
    EXPECT_TRUE(storage.ReadPair("classroom.<xmlattr>.version", version));
    EXPECT_EQ(version, 2u);

    COrluneLogCapture capture;
    EXPECT_TRUE(storage.GetChildren("classroom.users").empty());
    EXPECT_TRUE(LogLines(capture).empty());
}

TEST(OrluneXmlStorage, FailedLoadKeepsTheTree) {
    const char* const texts[] = {
        "<a><b></a>",
        "<a>",
        "<a x=\"1></a>",
        "<a>&#x110000;</a>",  // beyond the last code point
        "text outside any element",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        COrluneXmlStorage storage;
        ASSERT_TRUE(storage.WritePair("kept", std::string("yes")));
        COrluneLogCapture capture(orlune::eError);
        EXPECT_FALSE(storage.DeserializeFromString(text));
        const auto lines = LogLinesAboveDebug(capture);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(IsCaughtFailureLine(lines[0])) << lines[0];
        EXPECT_EQ(ValueAt(storage, "kept"), "yes");
    }
}

TEST(OrluneXmlStorage, LoadReplacesEverything) {
    COrluneXmlStorage storage;
    ASSERT_TRUE(storage.WritePair("a.b", std::string("1")));
    ASSERT_TRUE(storage.DeserializeFromString("<a><c>2</c></a>"));
    EXPECT_EQ(ValueAt(storage, "a.b"), "<missing>");
    EXPECT_EQ(ValueAt(storage, "a.c"), "2");
}

}  // namespace
