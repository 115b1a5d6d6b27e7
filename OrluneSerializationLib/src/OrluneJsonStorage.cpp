#include "OrluneJsonStorage.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>
#include <stdexcept>

#include "OrluneLogger.h"
#include "OrluneNestingLimit.h"
#include "OrluneTextFiles.h"

namespace {

COrluneTreeStorage::Tree ParseText(const std::string& text) {
    if (orlune::JsonNestingDepth(text) > orlune::kMaxTreeNesting) {
        throw std::length_error("JSON nesting too deep");
    }
    COrluneTreeStorage::Tree tree;
    std::istringstream in(text);
    boost::property_tree::read_json(in, tree);
    return tree;
}

std::string WriteText(const COrluneTreeStorage::Tree& tree) {
    std::ostringstream out;
    boost::property_tree::write_json(out, tree, true);
    return out.str();
}

}  // namespace

bool COrluneJsonStorage::DeserializeFromString(const std::string& text) {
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

bool COrluneJsonStorage::DeserializeFromFile(const std::string& path) {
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

bool COrluneJsonStorage::SerializeToString(std::string& text) {
    try {
        text = WriteText(GetTree());
        return true;
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
        return false;
    }
}

bool COrluneJsonStorage::SerializeToFile(const std::string& path) {
    try {
        orlune::ReplaceFileContents(path, WriteText(GetTree()));
        return true;
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
        return false;
    }
}
