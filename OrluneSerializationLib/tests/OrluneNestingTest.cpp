#include <gtest/gtest.h>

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
    EXPECT_EQ(LogLinesWithoutMessages(capture).size(), 1u);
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

}  // namespace
