#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <memory>
#include <string>
#include <vector>

#include "OrluneCollection.h"
#include "OrluneBaseStorage.h"

// Named pairs kept as text in the nodes of a property tree. A name is a
// path of keys separated by "." (no escape; an empty segment names a child
// with the empty key; the empty name is the storage's own node). Each
// segment picks the first child with that exact key. A name of more
// segments than a text form may nest (orlune::limits::kTreeNesting) is refused,
// and a tree that views made deeper than that is not written. The
// positional side keeps the failing defaults. Not synchronised: one thread at a time per
// tree.
class COrluneTreeStorage : public COrluneBaseStorage, public IOrluneCollection {
public:
    using Tree = boost::property_tree::ptree;

    // Owns a new empty tree.
    COrluneTreeStorage();
    // A view over a node of someone else's tree; the node must outlive it.
    explicit COrluneTreeStorage(Tree* node);
    // Takes over the node and its ownership; other may only be destroyed.
    COrluneTreeStorage(COrluneTreeStorage&& other) noexcept;
    COrluneTreeStorage(const COrluneTreeStorage&) = delete;
    COrluneTreeStorage& operator=(const COrluneTreeStorage&) = delete;
    COrluneTreeStorage& operator=(COrluneTreeStorage&&) = delete;
    ~COrluneTreeStorage() override;

    bool WritePair(const std::string& name, bool value) override;
    bool WritePair(const std::string& name, std::int8_t value) override;
    bool WritePair(const std::string& name, std::uint8_t value) override;
    bool WritePair(const std::string& name, std::int16_t value) override;
    bool WritePair(const std::string& name, std::uint16_t value) override;
    bool WritePair(const std::string& name, std::int32_t value) override;
    bool WritePair(const std::string& name, std::uint32_t value) override;
    bool WritePair(const std::string& name, std::int64_t value) override;
    bool WritePair(const std::string& name, std::uint64_t value) override;
    bool WritePair(const std::string& name, float value) override;
    bool WritePair(const std::string& name, double value) override;
    bool WritePair(const std::string& name, const std::string& value) override;
    // False (nothing stored) when the text holds an unpaired surrogate.
    bool WritePair(const std::string& name, const orlune::q_string& value) override;

    // True when the own node has a direct child keyed by the whole name
    // (not cut at "."). Never logs.
    bool HasPair(const std::string& name) override;

    bool ReadPair(const std::string& name, bool& value) override;
    bool ReadPair(const std::string& name, std::int8_t& value) override;
    bool ReadPair(const std::string& name, std::uint8_t& value) override;
    bool ReadPair(const std::string& name, std::int16_t& value) override;
    bool ReadPair(const std::string& name, std::uint16_t& value) override;
    bool ReadPair(const std::string& name, std::int32_t& value) override;
    bool ReadPair(const std::string& name, std::uint32_t& value) override;
    bool ReadPair(const std::string& name, std::int64_t& value) override;
    bool ReadPair(const std::string& name, std::uint64_t& value) override;
    bool ReadPair(const std::string& name, float& value) override;
    bool ReadPair(const std::string& name, double& value) override;
    bool ReadPair(const std::string& name, std::string& value) override;
    bool ReadPair(const std::string& name, orlune::q_string& value) override;

    bool IsSerializable() override { return true; }

    // Views (not copies) over each child of the own node, in order.
    std::vector<std::shared_ptr<IOrluneCollection>> GetCollection() override;

    // Views over each child of the node at path, in order; empty, with an
    // INFO line, when the path does not exist.
    std::vector<std::shared_ptr<COrluneTreeStorage>> GetChildren(const std::string& path);

protected:
    // The load and save flow of the text forms: parse turns a whole text
    // into a tree (throwing on bad text), write does the reverse. Loading is
    // refused without a log line when this storage does not own its tree;
    // on success the loaded tree replaces everything below the own node, on
    // failure the content is kept. Any failure is logged as caught at
    // szFile:nLine, the public operation that called.
    using TextParser = Tree (*)(const std::string& text);
    using TextWriter = std::string (*)(const Tree& tree);
    bool LoadText(TextParser parse, const std::string& text, const char* szFile, int nLine);
    bool LoadFile(TextParser parse, const std::string& path, const char* szFile, int nLine);
    bool SaveText(TextWriter write, std::string& text, const char* szFile, int nLine) const;
    // Replaces the file whole, so a failure leaves the old file untouched.
    bool SaveFile(TextWriter write, const std::string& path, const char* szFile, int nLine) const;

private:
    template <typename T>
    bool WriteValue(const std::string& name, const T& value);
    template <typename T>
    bool ReadValue(const std::string& name, T& value);

    Tree* FindNode(const std::string& path) const;
    Tree& FindOrCreateNode(const std::string& path);

    std::unique_ptr<Tree> m_spOwnedTree;  // set only when this storage owns its tree
    Tree* m_pTree = nullptr;
};
