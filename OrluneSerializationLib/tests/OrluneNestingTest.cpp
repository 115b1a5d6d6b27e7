#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "OrluneJsonStorage.h"
#include "OrluneTestLogLines.h"
#include "OrluneXmlStorage.h"

namespace {

std::string NestedXml(std::size_t levels) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) {
        text += "<a>";
    }
    for (std::size_t i = 0; i < levels; ++i) {
        text += "</a>";
    }
    return text;
}

std::string NestedJson(std::size_t levels) {
    std::string text = "{\"a\": ";
    text += std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
    return text;
}

template <typename Storage>
void ExpectRefusedKeepingTree(const std::string& text) {
    Storage storage;
    ASSERT_TRUE(storage.WritePair("kept", std::string("yes")));
    COrluneLogCapture capture(orlune::eError);
    EXPECT_FALSE(storage.DeserializeFromString(text));
    EXPECT_EQ(LogLinesAboveDebug(capture).size(), 1u);
    EXPECT_TRUE(storage.HasPair("kept"));
}

TEST(OrluneTreeNesting, ReasonableDepthLoads) {
    COrluneXmlStorage xml;
    EXPECT_TRUE(xml.DeserializeFromString(NestedXml(256)));
    COrluneJsonStorage json;
    EXPECT_TRUE(json.DeserializeFromString(NestedJson(256)));
}

TEST(OrluneTreeNesting, DeepTextIsRefusedWithoutOverflowingTheStack) {
    ExpectRefusedKeepingTree<COrluneXmlStorage>(NestedXml(257));
    ExpectRefusedKeepingTree<COrluneJsonStorage>(NestedJson(257));
    // A few hundred kilobytes that would otherwise recurse 100000 levels.
    ExpectRefusedKeepingTree<COrluneXmlStorage>(NestedXml(100000));
    ExpectRefusedKeepingTree<COrluneJsonStorage>(std::string(100000, '['));
}

TEST(OrluneTreeNesting, MarkupThatIsNotAnElementDoesNotCount) {
    std::string inert;
    for (int i = 0; i < 300; ++i) {
        inert += "<!-- <a> --><![CDATA[<a>]]><?pi <a>?><b x=\"<a>\"/><c y='<a>'></c>";
    }
    COrluneXmlStorage xml;
    EXPECT_TRUE(xml.DeserializeFromString("<?xml version=\"1.0\"?><r>" + inert + "</r>"));

    std::string strings = "{";
    for (int i = 0; i < 300; ++i) {
        strings += "\"k" + std::to_string(i) + "\": \"[{\\\"[\",";
    }
    strings += "\"end\": []}";
    COrluneJsonStorage json;
    EXPECT_TRUE(json.DeserializeFromString(strings));
}

// A name of the given number of "."-separated segments.
std::string DottedName(std::size_t segments) {
    std::string name = "n";
    for (std::size_t i = 1; i < segments; ++i) {
        name += ".n";
    }
    return name;
}

// A tree is written only as deep as a text of it could be read back: 256
// levels. Both text forms, to a string and to a file.
template <typename Storage>
void ExpectWrittenToTheReadableDepthOnly() {
    {
        Storage storage;
        ASSERT_TRUE(storage.WritePair(DottedName(256), std::string("deep")));
        std::string text;
        ASSERT_TRUE(storage.SerializeToString(text));
        Storage reread;
        ASSERT_TRUE(reread.DeserializeFromString(text));
        std::string value;
        EXPECT_TRUE(reread.ReadPair(DottedName(256), value));
        EXPECT_EQ(value, "deep");
    }
    {
        // One level more through a name alone is refused as it is written.
        Storage storage;
        COrluneLogCapture capture(orlune::eError);
        EXPECT_FALSE(storage.WritePair(DottedName(257), std::string("deeper")));
        EXPECT_FALSE(storage.HasPair("n"));
    }
    // The edge through a view, where no name is long enough to be refused
    // on its own: a branch of "m" added under the node at level 101 reaches
    // 256 levels and is written, or 257 and is not.
    for (const auto& [levels, written] : {std::pair<std::size_t, bool>{256, true}, {257, false}}) {
        Storage storage;
        ASSERT_TRUE(storage.WritePair(DottedName(200), std::string("x")));
        auto children = storage.GetChildren(DottedName(100));
        ASSERT_EQ(children.size(), 1u);
        std::string branch = "m";
        for (std::size_t level = 102; level < levels; ++level) {
            branch += ".m";
        }
        ASSERT_TRUE(children[0]->WritePair(branch, std::string("leaf")));
        COrluneLogCapture capture(orlune::eError);
        std::string text = "untouched";
        EXPECT_EQ(storage.SerializeToString(text), written) << levels << " levels";
        if (written) {
            Storage reread;
            EXPECT_TRUE(reread.DeserializeFromString(text)) << levels << " levels";
        } else {
            EXPECT_EQ(text, "untouched");
        }
    }
    {
        // Names written through views stack up to 400 levels: the tree is
        // not written, and a file there stays as it was.
        Storage storage;
        ASSERT_TRUE(storage.WritePair(DottedName(200), std::string("half")));
        auto children = storage.GetChildren(DottedName(199));
        ASSERT_EQ(children.size(), 1u);
        ASSERT_TRUE(children[0]->WritePair(DottedName(200), std::string("over")));
        const std::string path = ::testing::TempDir() + "/orlune-deep-tree-" + std::to_string(::getpid());
        {
            Storage small;
            ASSERT_TRUE(small.WritePair("kept", std::string("yes")));
            ASSERT_TRUE(small.SerializeToFile(path));
        }
        COrluneLogCapture capture(orlune::eError);
        std::string text = "untouched";
        EXPECT_FALSE(storage.SerializeToString(text));
        EXPECT_EQ(text, "untouched");
        EXPECT_FALSE(storage.SerializeToFile(path));
        Storage reread;
        ASSERT_TRUE(reread.DeserializeFromFile(path));
        EXPECT_TRUE(reread.HasPair("kept"));
        std::remove(path.c_str());
    }
}

TEST(OrluneTreeNesting, ATreeIsWrittenOnlyAsDeepAsItsTextCanBeRead) {
    ExpectWrittenToTheReadableDepthOnly<COrluneXmlStorage>();
    ExpectWrittenToTheReadableDepthOnly<COrluneJsonStorage>();
}

}  // namespace
