#include "OrluneXmlStorage.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <sstream>
#include <stdexcept>

#include "OrluneLogger.h"
#include "OrluneNestingLimit.h"
#include "OrluneTextFiles.h"

namespace {

// Flags 0: comments are kept and white space is not trimmed.
constexpr int kParseFlags = 0;

COrluneTreeStorage::Tree ParseText(const std::string& text) {
    if (orlune::XmlNestingDepth(text) > orlune::kMaxTreeNesting) {
        throw std::length_error("XML nesting too deep");
    }
    COrluneTreeStorage::Tree tree;
    std::istringstream in(text);
    boost::property_tree::read_xml(in, tree, kParseFlags);
    return tree;
}

std::string WriteText(const COrluneTreeStorage::Tree& tree) {
    std::ostringstream out;
    boost::property_tree::write_xml(out, tree,
                                    boost::property_tree::xml_writer_make_settings<std::string>(' ', 0, "utf-8"));
    return out.str();
}

}  // namespace

bool COrluneXmlStorage::DeserializeFromString(const std::string& text) {
    if (!OwnsTree()) {
        return false;
    }
    try {
        Tree loaded = ParseText(text);
        ReplaceTree(loaded);
        return true;
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
        return false;
    }
}

bool COrluneXmlStorage::DeserializeFromFile(const std::string& path) {
    if (!OwnsTree()) {
        return false;
    }
    try {
        Tree loaded = ParseText(orlune::ReadFileText(path));
        ReplaceTree(loaded);
        return true;
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
        return false;
    }
}

bool COrluneXmlStorage::SerializeToString(std::string& text) {
    try {
        text = WriteText(GetTree());
        return true;
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
        return false;
    }
}

bool COrluneXmlStorage::SerializeToFile(const std::string& path) {
    try {
        orlune::ReplaceFileContents(path, WriteText(GetTree()));
        return true;
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
        return false;
    }
}
