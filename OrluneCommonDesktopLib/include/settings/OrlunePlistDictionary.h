#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A property-list dictionary with typed values (libplist). Keys this code
// does not know are carried along untouched, whatever their type.
// A value object: copies are deep. Not shared between threads.
class COrlunePlistDictionary {
public:
    COrlunePlistDictionary();
    COrlunePlistDictionary(const COrlunePlistDictionary& other);
    COrlunePlistDictionary& operator=(const COrlunePlistDictionary& other);
    COrlunePlistDictionary(COrlunePlistDictionary&&) noexcept = default;
    COrlunePlistDictionary& operator=(COrlunePlistDictionary&&) noexcept = default;
    ~COrlunePlistDictionary() = default;

    // A property list whose top is a dictionary, as XML text or in the binary
    // form; no value for anything else, for a binary list that stands for too
    // large a tree, for either form nested deeper than the binary form's
    // bound (COrluneBinaryPlistBounds::kMaxDepth), or for a string or key
    // that would hold a zero character. So every dictionary is shallow
    // enough to be copied, written and freed.
    static std::optional<COrlunePlistDictionary> FromBytes(const char* pData, std::size_t nSize);
    // The same; bTooDeep tells whether the depth bound alone refused it.
    static std::optional<COrlunePlistDictionary> FromBytes(const char* pData, std::size_t nSize, bool& bTooDeep);
    // The XML form; "" on failure.
    std::string ToXml() const;

    std::size_t Size() const;
    std::vector<std::string> Keys() const;
    bool Has(const std::string& strKey) const;
    bool Equals(const COrlunePlistDictionary& other) const;

    // A value only when the key holds that type.
    std::optional<std::int64_t> GetInteger(const std::string& strKey) const;
    std::optional<bool> GetBool(const std::string& strKey) const;
    std::optional<std::string> GetString(const std::string& strKey) const;
    // A finite real, or an integer read as one.
    std::optional<double> GetReal(const std::string& strKey) const;

    void SetUnsigned(const std::string& strKey, std::uint64_t nValue);
    void SetBool(const std::string& strKey, bool bValue);
    void SetString(const std::string& strKey, const std::string& strValue);
    void SetReal(const std::string& strKey, double dValue);
    void Remove(const std::string& strKey);

private:
    struct CNodeFree {
        void operator()(void* pNode) const;
    };
    using NodePtr = std::unique_ptr<void, CNodeFree>;

    explicit COrlunePlistDictionary(NodePtr pNode);
    static std::optional<COrlunePlistDictionary> FromBinary(const char* pData, std::size_t nSize, bool& bTooDeep);
    void* Item(const std::string& strKey) const;

    NodePtr m_pDict;
};
