#include "OrluneTreeStorage.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/stream_translator.hpp>

#include <algorithm>
#include <locale>
#include <stdexcept>
#include <utility>
#include <vector>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneNestingLimit.h"
#include "OrluneStringHelpers.h"
#include "OrluneTextFiles.h"

namespace {

using Tree = COrluneTreeStorage::Tree;

// The property tree's own text forms, always in the classic locale: decimal
// integers (8-bit ones as numbers), bool as true/false (read also as 1/0),
// float and double with 9 and 17 significant digits so they read back
// exactly; surrounding white space is accepted when reading.
template <typename T>
using Translator = boost::property_tree::stream_translator<char, std::char_traits<char>, std::allocator<char>, T>;

template <typename T>
std::string ToText(const T& value) {
    Translator<T> translator(std::locale::classic());
    return translator.put_value(value).value();
}

template <typename T>
boost::optional<T> FromText(const std::string& text) {
    Translator<T> translator(std::locale::classic());
    return translator.get_value(text);
}

// Walks one segment at a time; the callback gets each segment and returns
// false to stop.
template <typename Visit>
void ForEachSegment(const std::string& path, Visit visit) {
    if (path.empty()) {
        return;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = path.find('.', start);
        const std::string segment = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!visit(segment) || dot == std::string::npos) {
            return;
        }
        start = dot + 1;
    }
}

Tree* FindChild(Tree& node, const std::string& key) {
    for (auto& child : node) {
        if (child.first == key) {
            return &child.second;
        }
    }
    return nullptr;
}

// How many levels of children lie below node, walked without recursion.
std::size_t TreeDepth(const Tree& node) {
    struct CLevel {
        Tree::const_iterator next;
        Tree::const_iterator end;
    };
    std::vector<CLevel> levels{{node.begin(), node.end()}};
    std::size_t deepest = 0;
    while (!levels.empty()) {
        CLevel& level = levels.back();
        if (level.next == level.end) {
            levels.pop_back();
            continue;
        }
        const Tree& child = (level.next++)->second;
        deepest = std::max(deepest, levels.size());
        levels.push_back(CLevel{child.begin(), child.end()});
    }
    return deepest;
}

// The text writers descend one call level per level of the tree, and the
// readers refuse text nested deeper than the bound: a tree deeper than that
// is not written, as it could not be read back.
void CheckWritableDepth(const Tree& tree) {
    if (TreeDepth(tree) > orlune::limits::kTreeNesting) {
        throw std::length_error("tree nesting too deep to be written");
    }
}

// A failed read or write of a pair, logged like any caught failure.
bool ReportFailure() {
    ORLUNE_LOG_EXCEPTION();
    return false;
}

// True when action returns; false, logged as caught at file:line, when it
// throws.
template <typename Action>
bool RunLogged(Action action, const char* szFile, int nLine) {
    return orlune::Guarded(szFile, nLine, false, [&] {
        action();
        return true;
    });
}

}  // namespace

COrluneTreeStorage::COrluneTreeStorage() : m_spOwnedTree(std::make_unique<Tree>()), m_pTree(m_spOwnedTree.get()) {}

COrluneTreeStorage::COrluneTreeStorage(Tree* node) : m_pTree(node) {}

COrluneTreeStorage::COrluneTreeStorage(COrluneTreeStorage&& other) noexcept
    : m_spOwnedTree(std::move(other.m_spOwnedTree)), m_pTree(std::exchange(other.m_pTree, nullptr)) {}

COrluneTreeStorage::~COrluneTreeStorage() = default;

Tree* COrluneTreeStorage::FindNode(const std::string& path) const {
    Tree* node = m_pTree;
    ForEachSegment(path, [&node](const std::string& segment) {
        node = FindChild(*node, segment);
        return node != nullptr;
    });
    return node;
}

Tree& COrluneTreeStorage::FindOrCreateNode(const std::string& path) {
    // A name of more segments than a text may nest makes a tree no text form can hold.
    if (static_cast<std::size_t>(std::count(path.begin(), path.end(), '.')) >= orlune::limits::kTreeNesting) {
        throw std::length_error("name nested too deep: " + std::to_string(path.size()) + " bytes");
    }
    Tree* node = m_pTree;
    ForEachSegment(path, [&node](const std::string& segment) {
        Tree* child = FindChild(*node, segment);
        if (child == nullptr) {
            // New keys go after their siblings so the text keeps write order.
            child = &node->push_back(Tree::value_type(segment, Tree()))->second;
        }
        node = child;
        return true;
    });
    return *node;
}

template <typename T>
bool COrluneTreeStorage::WriteValue(const std::string& name, const T& value) {
    return ORLUNE_GUARDED(false, [&] {
        std::string text = ToText(value);
        FindOrCreateNode(name).data() = std::move(text);
        return true;
    });
}

template <typename T>
bool COrluneTreeStorage::ReadValue(const std::string& name, T& value) {
    return ORLUNE_GUARDED(false, [&] {
        const Tree* node = FindNode(name);
        if (node == nullptr) {
            return ReportFailure();
        }
        const boost::optional<T> converted = FromText<T>(node->data());
        if (!converted) {
            return ReportFailure();
        }
        value = *converted;
        return true;
    });
}

bool COrluneTreeStorage::WritePair(const std::string& name, bool value) {
    return WriteValue(name, value);
}
bool COrluneTreeStorage::WritePair(const std::string& name, std::int8_t value) {
    return WriteValue(name, value);
}
bool COrluneTreeStorage::WritePair(const std::string& name, std::uint8_t value) {
    return WriteValue(name, value);
}
bool COrluneTreeStorage::WritePair(const std::string& name, std::int16_t value) {
    return WriteValue(name, value);
}
bool COrluneTreeStorage::WritePair(const std::string& name, std::uint16_t value) {
    return WriteValue(name, value);
}
bool COrluneTreeStorage::WritePair(const std::string& name, std::int32_t value) {
    return WriteValue(name, value);
}
bool COrluneTreeStorage::WritePair(const std::string& name, std::uint32_t value) {
    return WriteValue(name, value);
}
bool COrluneTreeStorage::WritePair(const std::string& name, std::int64_t value) {
    return WriteValue(name, value);
}
bool COrluneTreeStorage::WritePair(const std::string& name, std::uint64_t value) {
    return WriteValue(name, value);
}
bool COrluneTreeStorage::WritePair(const std::string& name, float value) {
    return WriteValue(name, value);
}
bool COrluneTreeStorage::WritePair(const std::string& name, double value) {
    return WriteValue(name, value);
}

bool COrluneTreeStorage::WritePair(const std::string& name, const std::string& value) {
    return ORLUNE_GUARDED(false, [&] {
        FindOrCreateNode(name).data() = value;
        return true;
    });
}

bool COrluneTreeStorage::WritePair(const std::string& name, const orlune::q_string& value) {
    return ORLUNE_GUARDED(false, [&] {
        std::string text = orlune::q_string_To_utf8(value);
        // Only an unconvertible text gives an empty result for non-empty
        // input; storing "" would silently lose the value, so refuse it (the
        // conversion has logged the reason).
        if (text.empty() && !value.empty()) {
            return false;
        }
        FindOrCreateNode(name).data() = std::move(text);
        return true;
    });
}

bool COrluneTreeStorage::HasPair(const std::string& name) {
    return m_pTree != nullptr && FindChild(*m_pTree, name) != nullptr;
}

bool COrluneTreeStorage::ReadPair(const std::string& name, bool& value) {
    return ReadValue(name, value);
}
bool COrluneTreeStorage::ReadPair(const std::string& name, std::int8_t& value) {
    return ReadValue(name, value);
}
bool COrluneTreeStorage::ReadPair(const std::string& name, std::uint8_t& value) {
    return ReadValue(name, value);
}
bool COrluneTreeStorage::ReadPair(const std::string& name, std::int16_t& value) {
    return ReadValue(name, value);
}
bool COrluneTreeStorage::ReadPair(const std::string& name, std::uint16_t& value) {
    return ReadValue(name, value);
}
bool COrluneTreeStorage::ReadPair(const std::string& name, std::int32_t& value) {
    return ReadValue(name, value);
}
bool COrluneTreeStorage::ReadPair(const std::string& name, std::uint32_t& value) {
    return ReadValue(name, value);
}
bool COrluneTreeStorage::ReadPair(const std::string& name, std::int64_t& value) {
    return ReadValue(name, value);
}
bool COrluneTreeStorage::ReadPair(const std::string& name, std::uint64_t& value) {
    return ReadValue(name, value);
}
bool COrluneTreeStorage::ReadPair(const std::string& name, float& value) {
    return ReadValue(name, value);
}
bool COrluneTreeStorage::ReadPair(const std::string& name, double& value) {
    return ReadValue(name, value);
}

bool COrluneTreeStorage::ReadPair(const std::string& name, std::string& value) {
    return ORLUNE_GUARDED(false, [&] {
        const Tree* node = FindNode(name);
        if (node == nullptr) {
            return ReportFailure();
        }
        value = node->data();
        return true;
    });
}

bool COrluneTreeStorage::ReadPair(const std::string& name, orlune::q_string& value) {
    return ORLUNE_GUARDED(false, [&] {
        const Tree* node = FindNode(name);
        if (node == nullptr) {
            return ReportFailure();
        }
        value = orlune::utf8_To_q_string(node->data());
        return true;
    });
}

std::vector<std::shared_ptr<IOrluneCollection>> COrluneTreeStorage::GetCollection() {
    std::vector<std::shared_ptr<IOrluneCollection>> children;
    ORLUNE_GUARDED_VOID([&] {
        for (auto& child : *m_pTree) {
            children.push_back(std::make_shared<COrluneTreeStorage>(&child.second));
        }
    });
    return children;
}

std::vector<std::shared_ptr<COrluneTreeStorage>> COrluneTreeStorage::GetChildren(const std::string& path) {
    std::vector<std::shared_ptr<COrluneTreeStorage>> children;
    ORLUNE_GUARDED_VOID([&] {
        Tree* node = FindNode(path);
        if (node == nullptr) {
            orlune::LogInfo("Key <" + path + "> not found");
            return;
        }
        for (auto& child : *node) {
            children.push_back(std::make_shared<COrluneTreeStorage>(&child.second));
        }
    });
    return children;
}

bool COrluneTreeStorage::LoadText(TextParser parse, const std::string& text, const char* szFile, int nLine) {
    if (!m_spOwnedTree) {
        return false;
    }
    return RunLogged(
        [&] {
            Tree loaded = parse(text);
            m_pTree->swap(loaded);
        },
        szFile, nLine);
}

bool COrluneTreeStorage::LoadFile(TextParser parse, const std::string& path, const char* szFile, int nLine) {
    if (!m_spOwnedTree) {
        return false;
    }
    return RunLogged(
        [&] {
            Tree loaded = parse(orlune::ReadFileText(path));
            m_pTree->swap(loaded);
        },
        szFile, nLine);
}

bool COrluneTreeStorage::SaveText(TextWriter write, std::string& text, const char* szFile, int nLine) const {
    return RunLogged(
        [&] {
            CheckWritableDepth(*m_pTree);
            text = write(*m_pTree);
        },
        szFile, nLine);
}

bool COrluneTreeStorage::SaveFile(TextWriter write, const std::string& path, const char* szFile, int nLine) const {
    return RunLogged(
        [&] {
            CheckWritableDepth(*m_pTree);
            orlune::ReplaceFileContents(path, write(*m_pTree));
        },
        szFile, nLine);
}
