#include <gtest/gtest.h>

#include "OrluneJsonStorage.h"
#include "OrluneTestLogLines.h"
#include "TreeStorageTestUtils.h"

namespace {

using orlune_test::TextOf;
using orlune_test::ValueAt;

TEST(OrluneJsonStorage, EmptyStorage) {
    COrluneJsonStorage storage;
    EXPECT_EQ(TextOf(storage), "{\n}\n");
}

TEST(OrluneJsonStorage, SettingsKeepWriteOrderAndEscapeSlashes) {
    COrluneJsonStorage storage;
    ASSERT_TRUE(storage.WritePair("serverUri", std::string("https://collector.example")));
    ASSERT_TRUE(storage.WritePair("requestUri", std::string("/collect")));
    ASSERT_TRUE(storage.WritePair("protocolVersion", std::string("1")));
    EXPECT_EQ(TextOf(storage),
              "{\n"
              "    \"serverUri\": \"https:\\/\\/collector.example\",\n"
              "    \"requestUri\": \"\\/collect\",\n"
              "    \"protocolVersion\": \"1\"\n"
              "}\n");
}

TEST(OrluneJsonStorage, NestedObjectsAndNumbersAsStrings) {
    COrluneJsonStorage storage;
    ASSERT_TRUE(storage.WritePair("a", std::int32_t{1}));
    ASSERT_TRUE(storage.WritePair("b.c", std::string("x")));
    ASSERT_TRUE(storage.WritePair("f", 0.1f));
    ASSERT_TRUE(storage.WritePair("t", true));
    EXPECT_EQ(TextOf(storage),
              "{\n"
              "    \"a\": \"1\",\n"
              "    \"b\": {\n"
              "        \"c\": \"x\"\n"
              "    },\n"
              "    \"f\": \"0.100000001\",\n"
              "    \"t\": \"true\"\n"
              "}\n");
}

TEST(OrluneJsonStorage, EscapesControlsAndPassesUtf8) {
    COrluneJsonStorage storage;
    ASSERT_TRUE(storage.WritePair("s", std::string("q\"b\\\b\t\n\f\r\x01\x1F"
                                                   "\xC3\xA9")));
    EXPECT_EQ(TextOf(storage),
              "{\n"
              "    \"s\": \"q\\\"b\\\\\\b\\t\\n\\f\\r\\u0001\\u001F\xC3\xA9\"\n"
              "}\n");
}

TEST(OrluneJsonStorage, ValueWithChildrenCannotBeWritten) {
    COrluneJsonStorage storage;
    ASSERT_TRUE(storage.WritePair("a", std::string("x")));
    ASSERT_TRUE(storage.WritePair("a.b", std::string("y")));
    std::string text = "previous";
    {
        COrluneLogCapture capture(orlune::eError);
        EXPECT_FALSE(storage.SerializeToString(text));
        ExpectOneFailureLine(capture);
    }
    EXPECT_EQ(text, "previous");

    COrluneJsonStorage ownValue;
    ASSERT_TRUE(ownValue.WritePair("", std::string("root")));
    COrluneLogCapture capture(orlune::eError);
    EXPECT_FALSE(ownValue.SerializeToString(text));
    EXPECT_EQ(text, "previous");
}

TEST(OrluneJsonStorage, LoadsObjectsArraysAndLiterals) {
    COrluneJsonStorage storage;
    ASSERT_TRUE(storage.DeserializeFromString(R"({"a": 5, "b": [1, 2], "c": {"d": true, "e": null}, "f": -1.50})"));
    std::int32_t a = 0;
    EXPECT_TRUE(storage.ReadPair("a", a));
    EXPECT_EQ(a, 5);
    const auto elements = storage.GetChildren("b");
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(ValueAt(*elements[0], ""), "1");
    EXPECT_EQ(ValueAt(*elements[1], ""), "2");
    EXPECT_EQ(ValueAt(storage, "b.."), "<missing>");
    EXPECT_EQ(ValueAt(storage, "b."), "1");  // the first element has the empty key
    EXPECT_EQ(ValueAt(storage, "c.d"), "true");
    EXPECT_EQ(ValueAt(storage, "c.e"), "null");
    EXPECT_EQ(ValueAt(storage, "f"), "-1.50");

    // An array is written back as an array of strings.
    EXPECT_EQ(TextOf(storage),
              "{\n"
              "    \"a\": \"5\",\n"
              "    \"b\": [\n"
              "        \"1\",\n"
              "        \"2\"\n"
              "    ],\n"
              "    \"c\": {\n"
              "        \"d\": \"true\",\n"
              "        \"e\": \"null\"\n"
              "    },\n"
              "    \"f\": \"-1.50\"\n"
              "}\n");
}

TEST(OrluneJsonStorage, LoadResolvesEscapesAndKeepsDuplicates) {
    COrluneJsonStorage storage;
    ASSERT_TRUE(storage.DeserializeFromString("\xEF\xBB\xBF{\"k\": \"\\u00e9\\ud83d\\ude00\\/\", \"k\": \"second\"}"));
    EXPECT_EQ(ValueAt(storage, "k"), "\xC3\xA9\xF0\x9F\x98\x80/");  // the first of two
    EXPECT_EQ(storage.GetChildren("").size(), 2u);
}

TEST(OrluneJsonStorage, LoadReplacesEverything) {
    COrluneJsonStorage storage;
    ASSERT_TRUE(storage.WritePair("old", std::string("1")));
    ASSERT_TRUE(storage.WritePair("same", std::string("before")));
    ASSERT_TRUE(storage.DeserializeFromString(R"({"same": "after"})"));
    EXPECT_FALSE(storage.HasPair("old"));
    EXPECT_EQ(ValueAt(storage, "same"), "after");
}

TEST(OrluneJsonStorage, FailedLoadKeepsTheTree) {
    const char* const texts[] = {
        R"({"a": 5, "b": [1, 2)",  // ends early
        "",
        "{\"a\": \"\xFF\"}",  // not UTF-8
        "{\"a\": 1} trailing",
        "[1, 2",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        COrluneJsonStorage storage;
        ASSERT_TRUE(storage.WritePair("kept", std::string("yes")));
        COrluneLogCapture capture(orlune::eError);
        EXPECT_FALSE(storage.DeserializeFromString(text));
        ExpectOneFailureLine(capture);
        EXPECT_EQ(ValueAt(storage, "kept"), "yes");
        EXPECT_EQ(storage.GetChildren("").size(), 1u);
    }
}

TEST(OrluneJsonStorage, StorageWithoutItsOwnTreeRefusesToLoadSilently) {
    COrluneJsonStorage storage;
    COrluneJsonStorage taken(std::move(storage));
    COrluneLogCapture capture;
    EXPECT_FALSE(storage.DeserializeFromString("{}"));
    EXPECT_FALSE(storage.DeserializeFromFile("/nonexistent/file.json"));
    EXPECT_TRUE(LogLines(capture).empty());
}

TEST(OrluneJsonStorage, SucceedsWithoutLogging) {
    COrluneJsonStorage storage;
    COrluneLogCapture capture;
    ASSERT_TRUE(storage.DeserializeFromString(R"({"a": {"b": "c"}})"));
    std::string text;
    ASSERT_TRUE(storage.SerializeToString(text));
    EXPECT_TRUE(LogLines(capture).empty());
}

}  // namespace
