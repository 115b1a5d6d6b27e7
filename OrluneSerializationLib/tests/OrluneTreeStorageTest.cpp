#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <limits>

#include "OrluneTestLogLines.h"
#include "OrluneTreeStorage.h"
#include "TreeStorageTestUtils.h"

namespace {

using orlune::q_string;
using orlune_test::ValueAt;

std::vector<std::string> ValuesOf(const std::vector<std::shared_ptr<COrluneTreeStorage>>& children) {
    std::vector<std::string> values;
    for (const auto& child : children) {
        values.push_back(ValueAt(*child, ""));
    }
    return values;
}

TEST(OrluneTreeStorage, NewNamesGoAfterTheirSiblings) {
    COrluneTreeStorage storage;
    ASSERT_TRUE(storage.WritePair("a.b", std::string("1")));
    ASSERT_TRUE(storage.WritePair("a.c", std::string("2")));
    ASSERT_TRUE(storage.WritePair("a.b", std::string("3")));  // in place

    ASSERT_EQ(storage.GetChildren("").size(), 1u);
    EXPECT_EQ(ValuesOf(storage.GetChildren("a")), (std::vector<std::string>{"3", "2"}));

    // A value and children can share a node.
    ASSERT_TRUE(storage.WritePair("x", std::string("v")));
    ASSERT_TRUE(storage.WritePair("x.y", std::int32_t{5}));
    EXPECT_EQ(ValueAt(storage, "x"), "v");
    EXPECT_EQ(ValueAt(storage, "x.y"), "5");
}

TEST(OrluneTreeStorage, EmptySegmentsNameEmptyKeys) {
    COrluneTreeStorage storage;
    ASSERT_TRUE(storage.WritePair("a..b", std::string("inner")));
    ASSERT_TRUE(storage.WritePair("c.", std::string("trailing")));
    ASSERT_TRUE(storage.WritePair("", std::string("own")));
    EXPECT_EQ(ValueAt(storage, "a..b"), "inner");
    EXPECT_EQ(ValueAt(storage, "c."), "trailing");
    EXPECT_EQ(ValueAt(storage, ""), "own");
    EXPECT_EQ(storage.GetChildren("a").size(), 1u);
    EXPECT_TRUE(storage.HasPair("c"));
    EXPECT_EQ(ValueAt(storage, "a.b"), "<missing>");
}

TEST(OrluneTreeStorage, TextFormsOfEveryType) {
    COrluneTreeStorage storage;
    ASSERT_TRUE(storage.WritePair("bool", true));
    ASSERT_TRUE(storage.WritePair("false", false));
    ASSERT_TRUE(storage.WritePair("int8", std::int8_t{-5}));
    ASSERT_TRUE(storage.WritePair("uint8", std::uint8_t{200}));
    ASSERT_TRUE(storage.WritePair("int16", std::int16_t{-300}));
    ASSERT_TRUE(storage.WritePair("uint16", std::uint16_t{65535}));
    ASSERT_TRUE(storage.WritePair("int32", std::numeric_limits<std::int32_t>::min()));
    ASSERT_TRUE(storage.WritePair("uint32", std::numeric_limits<std::uint32_t>::max()));
    ASSERT_TRUE(storage.WritePair("int64", std::numeric_limits<std::int64_t>::min()));
    ASSERT_TRUE(storage.WritePair("uint64", std::numeric_limits<std::uint64_t>::max()));
    ASSERT_TRUE(storage.WritePair("float", 0.1f));
    ASSERT_TRUE(storage.WritePair("float2", 2.5f));
    ASSERT_TRUE(storage.WritePair("float3", 1e9f));
    ASSERT_TRUE(storage.WritePair("float4", 1e-5f));
    ASSERT_TRUE(storage.WritePair("double", 0.1));
    ASSERT_TRUE(storage.WritePair("double2", 1.0));
    ASSERT_TRUE(storage.WritePair("string", std::string("  as is \t")));
    ASSERT_TRUE(storage.WritePair("utf16", q_string(u"Zo\u00EB \U0001F600")));

    const struct {
        const char* name;
        const char* text;
    } expected[] = {
        {"bool", "true"},
        {"false", "false"},
        {"int8", "-5"},
        {"uint8", "200"},
        {"int16", "-300"},
        {"uint16", "65535"},
        {"int32", "-2147483648"},
        {"uint32", "4294967295"},
        {"int64", "-9223372036854775808"},
        {"uint64", "18446744073709551615"},
        {"float", "0.100000001"},
        {"float2", "2.5"},
        {"float3", "1e+09"},
        {"float4", "9.99999975e-06"},
        {"double", "0.10000000000000001"},
        {"double2", "1"},
        {"string", "  as is \t"},
        {"utf16", "Zo\xC3\xAB \xF0\x9F\x98\x80"},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(ValueAt(storage, e.name), e.text) << e.name;
    }

    // Every form reads back to the value written.
    bool b = false;
    std::int8_t i8 = 0;
    std::uint8_t u8 = 0;
    std::int64_t i64 = 0;
    std::uint64_t u64 = 0;
    float f = 0;
    double d = 0;
    q_string u;
    EXPECT_TRUE(storage.ReadPair("bool", b) && b);
    EXPECT_TRUE(storage.ReadPair("int8", i8) && i8 == -5);
    EXPECT_TRUE(storage.ReadPair("uint8", u8) && u8 == 200);
    EXPECT_TRUE(storage.ReadPair("int64", i64) && i64 == std::numeric_limits<std::int64_t>::min());
    EXPECT_TRUE(storage.ReadPair("uint64", u64) && u64 == std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(storage.ReadPair("float", f) && f == 0.1f);
    EXPECT_TRUE(storage.ReadPair("float4", f) && f == 1e-5f);
    EXPECT_TRUE(storage.ReadPair("double", d) && d == 0.1);
    EXPECT_TRUE(storage.ReadPair("utf16", u) && u == u"Zo\u00EB \U0001F600");
}

template <typename T>
struct ReadCase {
    const char* text;
    bool succeeds;
    T value;
};

template <typename T>
void CheckReads(const std::vector<ReadCase<T>>& cases, T untouched) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        COrluneTreeStorage storage;
        ASSERT_TRUE(storage.WritePair("k", std::string(c.text)));
        T value = untouched;
        COrluneLogCapture capture(orlune::eError);
        EXPECT_EQ(storage.ReadPair("k", value), c.succeeds);
        if (c.succeeds) {
            EXPECT_EQ(value, c.value);
            EXPECT_TRUE(LogLines(capture).empty());
        } else {
            EXPECT_EQ(value, untouched);
            ExpectOneFailureLine(capture);
        }
    }
}

TEST(OrluneTreeStorage, ReadingConvertsOrFailsWithOutputUnchanged) {
    CheckReads<bool>({{"1", true, true},
                      {"0", true, false},
                      {"true", true, true},
                      {" false\t", true, false},
                      {"\n1 ", true, true},
                      {"2", false, false},
                      {"True", false, false},
                      {"yes", false, false},
                      {"", false, false}},
                     true);
    CheckReads<std::int32_t>({{" 42 ", true, 42},
                              {"-7", true, -7},
                              {"42x", false, 0},
                              {"4 2", false, 0},
                              {"", false, 0},
                              {"2147483648", false, 0},
                              {"0x10", false, 0}},
                             99);
    CheckReads<std::int8_t>({{"-128", true, -128}, {"127", true, 127}, {"128", false, 0}, {"200", false, 0}},
                            std::int8_t{9});
    CheckReads<std::uint8_t>({{"200", true, 200}, {"255", true, 255}, {"256", false, 0}, {"a", false, 0}},
                             std::uint8_t{9});
    CheckReads<double>({{" 2.5 ", true, 2.5}, {"1e3", true, 1000.0}, {"2.5.1", false, 0}, {"1,5", false, 0}}, 7.0);
}

TEST(OrluneTreeStorage, MissingNamesFailWithOneErrorLine) {
    COrluneTreeStorage storage;
    ASSERT_TRUE(storage.WritePair("a.b", std::int32_t{1}));
    const char* const names[] = {"a.c", "b", "a.b.c", "A.b"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::int32_t number = 5;
        std::string text = "kept";
        q_string wide = u"kept";
        {
            COrluneLogCapture capture(orlune::eError);
            EXPECT_FALSE(storage.ReadPair(name, number));
            ExpectOneFailureLine(capture);
        }
        COrluneLogCapture capture(orlune::eError);
        EXPECT_FALSE(storage.ReadPair(name, text));
        EXPECT_FALSE(storage.ReadPair(name, wide));
        EXPECT_EQ(LogLinesAboveDebug(capture).size(), 2u);
        EXPECT_EQ(number, 5);
        EXPECT_EQ(text, "kept");
        EXPECT_EQ(wide, u"kept");
    }
}

TEST(OrluneTreeStorage, UnconvertibleUtf16IsRefused) {
    COrluneTreeStorage storage;
    ASSERT_TRUE(storage.WritePair("name", q_string(u"old")));
    {
        COrluneLogCapture capture(orlune::eError);
        EXPECT_FALSE(storage.WritePair("name", q_string(1, char16_t(0xD800))));
        EXPECT_FALSE(storage.WritePair("other", q_string{u'a', char16_t(0xDC00)}));
        EXPECT_EQ(LogLinesAboveDebug(capture).size(), 2u);
    }
    EXPECT_EQ(ValueAt(storage, "name"), "old");
    EXPECT_FALSE(storage.HasPair("other"));

    // The empty text is a value like any other.
    ASSERT_TRUE(storage.WritePair("name", q_string()));
    EXPECT_EQ(ValueAt(storage, "name"), "");
}

TEST(OrluneTreeStorage, Utf16ReadOfInvalidUtf8GivesEmptyText) {
    COrluneTreeStorage storage;
    ASSERT_TRUE(storage.WritePair("bad", std::string("a\xFF")));
    q_string value = u"kept";
    COrluneLogCapture capture(orlune::eError);
    EXPECT_TRUE(storage.ReadPair("bad", value));
    EXPECT_EQ(value, u"");
    ExpectOneFailureLine(capture);  // from the conversion
}

TEST(OrluneTreeStorage, HasPairLooksAtDirectChildrenOnly) {
    COrluneTreeStorage storage;
    ASSERT_TRUE(storage.WritePair("classroom.name", std::string("n")));
    COrluneLogCapture capture;
    EXPECT_TRUE(storage.HasPair("classroom"));
    EXPECT_FALSE(storage.HasPair("classroom.name"));
    EXPECT_FALSE(storage.HasPair("name"));
    EXPECT_FALSE(storage.HasPair("Classroom"));
    EXPECT_TRUE(LogLines(capture).empty());
    EXPECT_EQ(ValueAt(storage, "classroom.name"), "n");
    EXPECT_EQ(ValueAt(storage, "classroom"), "");  // children but no value
}

TEST(OrluneTreeStorage, ChildStoragesAreViews) {
    COrluneTreeStorage storage;
    ASSERT_TRUE(storage.WritePair("classroom.users.u.id", std::string("A")));
    ASSERT_TRUE(storage.WritePair("classroom.users.u.name", std::string("Ann")));
    ASSERT_TRUE(storage.WritePair("classroom.users.v.id", std::string("B")));

    auto students = storage.GetChildren("classroom.users");
    ASSERT_EQ(students.size(), 2u);
    EXPECT_EQ(ValueAt(*students[0], "name"), "Ann");
    EXPECT_TRUE(students[1]->HasPair("id"));
    EXPECT_FALSE(students[1]->HasPair("name"));
    ASSERT_TRUE(students[1]->WritePair("name", std::string("Bob")));
    EXPECT_EQ(ValueAt(storage, "classroom.users.v.name"), "Bob");

    auto collection = storage.GetCollection();
    ASSERT_EQ(collection.size(), 1u);
    auto* classroom = dynamic_cast<COrluneTreeStorage*>(collection[0].get());
    ASSERT_NE(classroom, nullptr);
    EXPECT_EQ(ValueAt(*classroom, "users.u.id"), "A");
    EXPECT_TRUE(COrluneTreeStorage().GetCollection().empty());
}

TEST(OrluneTreeStorage, GetChildrenOfMissingPathLogsOneInfoLine) {
    COrluneTreeStorage storage;
    ASSERT_TRUE(storage.WritePair("a.leaf", std::string("x")));
    ASSERT_TRUE(storage.WritePair("b", std::string("y")));
    {
        COrluneLogCapture capture(orlune::eDebug);
        EXPECT_TRUE(storage.GetChildren("a.missing").empty());
        EXPECT_EQ(LogLines(capture), std::vector<std::string>{"INFO Key <a.missing> not found"});
    }
    {
        COrluneLogCapture capture(orlune::eWarning);  // INFO, not above
        EXPECT_TRUE(storage.GetChildren("nothing").empty());
        EXPECT_TRUE(LogLines(capture).empty());
    }
    COrluneLogCapture capture(orlune::eDebug);
    EXPECT_TRUE(storage.GetChildren("a.leaf").empty());
    EXPECT_EQ(ValuesOf(storage.GetChildren("")), (std::vector<std::string>{"", "y"}));
    EXPECT_TRUE(LogLines(capture).empty());
}

TEST(OrluneTreeStorage, PositionalSideFails) {
    COrluneTreeStorage storage;
    std::uint32_t count = 77;
    std::uint8_t byte = 3;
    EXPECT_FALSE(storage.WriteBYTE(1));
    EXPECT_FALSE(storage.WriteItem(std::int32_t{1}));
    EXPECT_FALSE(storage.WriteString("x"));
    EXPECT_FALSE(storage.ReadBYTE(byte));
    EXPECT_FALSE(storage.ReadItem(byte));
    EXPECT_FALSE(storage.ReadDWORD(count));
    EXPECT_FALSE(storage.GetReadBytesCount(count));
    EXPECT_FALSE(storage.GetWrittenBytesCount(count));
    EXPECT_FALSE(storage.SetWrittenBytesCount(1));
    EXPECT_EQ(storage.GetAsMemoryBuffer(), nullptr);
    EXPECT_EQ(count, 77u);
    EXPECT_EQ(byte, 3u);
    EXPECT_TRUE(storage.IsSerializable());
}

TEST(OrluneTreeStorage, MoveTakesTheTreeAlong) {
    COrluneTreeStorage first;
    ASSERT_TRUE(first.WritePair("a", std::string("x")));
    COrluneTreeStorage second(std::move(first));
    EXPECT_EQ(ValueAt(second, "a"), "x");
}

TEST(OrluneTreeStorage, ViewOverAnOutsideNodeLeavesItAlive) {
    boost::property_tree::ptree tree;
    {
        COrluneTreeStorage view(&tree);
        ASSERT_TRUE(view.WritePair("a.b", std::int32_t{7}));
    }
    EXPECT_EQ(tree.get<std::string>("a.b"), "7");
}

}  // namespace
