#include "OrluneXmlStorage.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <sstream>
#include <stdexcept>

#include "OrluneNestingLimit.h"

namespace {

// Flags 0: comments are kept and white space is not trimmed.
constexpr int kParseFlags = 0;

COrluneTreeStorage::Tree ParseXml(const std::string& text) {
    if (orlune::XmlNestingDepth(text) > orlune::limits::kTreeNesting) {
        throw std::length_error("XML nesting too deep");
    }
    COrluneTreeStorage::Tree tree;
    std::istringstream in(text);
    boost::property_tree::read_xml(in, tree, kParseFlags);
    return tree;
}

std::string WriteXml(const COrluneTreeStorage::Tree& tree) {
    std::ostringstream out;
    boost::property_tree::write_xml(out, tree,
                                    boost::property_tree::xml_writer_make_settings<std::string>(' ', 0, "utf-8"));
    return out.str();
}

}  // namespace

// Each operation hands its own place to the shared flow so that a failure
// is logged as caught here.

bool COrluneXmlStorage::DeserializeFromString(const std::string& text) {
    return LoadText(ParseXml, text, __FILE__, __LINE__);
}

bool COrluneXmlStorage::DeserializeFromFile(const std::string& path) {
    return LoadFile(ParseXml, path, __FILE__, __LINE__);
}

bool COrluneXmlStorage::SerializeToString(std::string& text) {
    return SaveText(WriteXml, text, __FILE__, __LINE__);
}

bool COrluneXmlStorage::SerializeToFile(const std::string& path) {
    return SaveFile(WriteXml, path, __FILE__, __LINE__);
}
