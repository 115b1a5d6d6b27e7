#include "OrluneJsonStorage.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>
#include <stdexcept>

#include "OrluneNestingLimit.h"

namespace {

COrluneTreeStorage::Tree ParseJson(const std::string& text) {
    if (orlune::JsonNestingDepth(text) > orlune::limits::kTreeNesting) {
        throw std::length_error("JSON nesting too deep");
    }
    COrluneTreeStorage::Tree tree;
    std::istringstream in(text);
    boost::property_tree::read_json(in, tree);
    return tree;
}

std::string WriteJson(const COrluneTreeStorage::Tree& tree) {
    std::ostringstream out;
    boost::property_tree::write_json(out, tree, true);
    return out.str();
}

}  // namespace

// Each operation hands its own place to the shared flow so that a failure
// is logged as caught here.

bool COrluneJsonStorage::DeserializeFromString(const std::string& text) {
    return LoadText(ParseJson, text, __FILE__, __LINE__);
}

bool COrluneJsonStorage::DeserializeFromFile(const std::string& path) {
    return LoadFile(ParseJson, path, __FILE__, __LINE__);
}

bool COrluneJsonStorage::SerializeToString(std::string& text) {
    return SaveText(WriteJson, text, __FILE__, __LINE__);
}

bool COrluneJsonStorage::SerializeToFile(const std::string& path) {
    return SaveFile(WriteJson, path, __FILE__, __LINE__);
}
