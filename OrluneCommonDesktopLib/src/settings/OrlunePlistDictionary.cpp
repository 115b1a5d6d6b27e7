#include "settings/OrlunePlistDictionary.h"

#include <plist/plist.h>

#include <cmath>

#include "OrluneNestingLimit.h"
#include "settings/OrluneBinaryPlistBounds.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

namespace {

// libplist 2.2 aborts (an assertion) when a string or key that holds a zero
// character is read back, and such a value can only come from outside bytes.
// So XML is taken only when no zero character can come out of it: no zero
// byte and no reference to character 0. The binary form is read into a tree,
// written out as XML (a zero character is written as it is) and that XML
// taken the same way.
bool IsSafeXmlPlist(const char* pData, std::size_t nSize) {
    const std::string_view text(pData, nSize);
    const auto nFirst = text.find_first_not_of(" \t\r\n");
    if (nFirst == std::string_view::npos || text[nFirst] != '<' || text.find('\0') != std::string_view::npos) {
        return false;
    }
    // "&#0;", "&#x00;" and the like.
    for (auto nAt = text.find("&#"); nAt != std::string_view::npos; nAt = text.find("&#", nAt + 2)) {
        std::size_t nPos = nAt + 2;
        if (nPos < text.size() && (text[nPos] == 'x' || text[nPos] == 'X')) {
            ++nPos;
        }
        const std::size_t nDigits = nPos;
        while (nPos < text.size() && text[nPos] == '0') {
            ++nPos;
        }
        if (nPos > nDigits && nPos < text.size() && text[nPos] == ';') {
            return false;
        }
    }
    return true;
}

// The library reads XML without recursion, but writes, copies and frees a
// tree by descending one call level per level: a file of a few hundred
// kilobytes can stand for a tree deep enough to overflow the stack. The XML
// form is held to the binary form's depth: at most kMaxDepth containers that
// hold something, one within another (an empty one is a value).
constexpr std::size_t kMaxDepth = COrluneBinaryPlistBounds::kMaxDepth;

// Before the library builds anything: the text's elements nest no deeper
// than such a tree written out (the plist element, the containers, a value).
bool IsShallowXml(std::string_view text) {
    return orlune::XmlNestingDepth(text) <= kMaxDepth + 2;
}

// After: the exact bound, on the tree the library built. Descends at most
// nRoom + 1 levels.
bool NestsWithin(plist_t pNode, std::size_t nRoom) {
    const plist_type eType = plist_get_node_type(pNode);
    if (eType != PLIST_ARRAY && eType != PLIST_DICT) {
        return true;
    }
    const bool bArray = eType == PLIST_ARRAY;
    if ((bArray ? plist_array_get_size(pNode) : plist_dict_get_size(pNode)) == 0) {
        return true;
    }
    if (nRoom == 0) {
        return false;
    }
    void* pIter = nullptr;
    if (bArray) {
        plist_array_new_iter(pNode, &pIter);
    } else {
        plist_dict_new_iter(pNode, &pIter);
    }
    const std::unique_ptr<void, decltype(&std::free)> iter(pIter, &std::free);
    if (!iter) {
        return false;
    }
    for (;;) {
        plist_t pItem = nullptr;
        if (bArray) {
            plist_array_next_item(pNode, pIter, &pItem);
        } else {
            plist_dict_next_item(pNode, pIter, nullptr, &pItem);
        }
        if (pItem == nullptr) {
            return true;
        }
        if (!NestsWithin(pItem, nRoom - 1)) {
            return false;
        }
    }
}

}  // namespace

void COrlunePlistDictionary::CNodeFree::operator()(void* pNode) const {
    if (pNode != nullptr) {
        plist_free(static_cast<plist_t>(pNode));
    }
}

COrlunePlistDictionary::COrlunePlistDictionary() : m_pDict(plist_new_dict()) {}

COrlunePlistDictionary::COrlunePlistDictionary(NodePtr pNode) : m_pDict(std::move(pNode)) {}

COrlunePlistDictionary::COrlunePlistDictionary(const COrlunePlistDictionary& other)
    : m_pDict(plist_copy(static_cast<plist_t>(other.m_pDict.get()))) {}

COrlunePlistDictionary& COrlunePlistDictionary::operator=(const COrlunePlistDictionary& other) {
    if (this != &other) {
        m_pDict.reset(plist_copy(static_cast<plist_t>(other.m_pDict.get())));
    }
    return *this;
}

std::optional<COrlunePlistDictionary> COrlunePlistDictionary::FromBytes(const char* pData, std::size_t nSize) {
    bool bTooDeep = false;
    return FromBytes(pData, nSize, bTooDeep);
}

std::optional<COrlunePlistDictionary> COrlunePlistDictionary::FromBytes(const char* pData, std::size_t nSize,
                                                                        bool& bTooDeep) {
    bTooDeep = false;
    if (pData == nullptr || nSize == 0 || nSize > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    if (COrluneBinaryPlistBounds::IsBinary(pData, nSize)) {
        return FromBinary(pData, nSize, bTooDeep);
    }
    if (!IsSafeXmlPlist(pData, nSize)) {
        return std::nullopt;
    }
    if (!IsShallowXml(std::string_view(pData, nSize))) {
        bTooDeep = true;
        return std::nullopt;
    }
    plist_t pRoot = nullptr;
    plist_from_xml(pData, static_cast<std::uint32_t>(nSize), &pRoot);
    NodePtr pNode(pRoot);
    if (!pNode || plist_get_node_type(pRoot) != PLIST_DICT) {
        return std::nullopt;
    }
    if (!NestsWithin(pRoot, kMaxDepth)) {
        bTooDeep = true;
        return std::nullopt;
    }
    return COrlunePlistDictionary(std::move(pNode));
}

std::optional<COrlunePlistDictionary> COrlunePlistDictionary::FromBinary(const char* pData, std::size_t nSize,
                                                                         bool& bTooDeep) {
    if (!COrluneBinaryPlistBounds::IsWithinBounds(pData, nSize, bTooDeep)) {
        return std::nullopt;
    }
    plist_t pRoot = nullptr;
    plist_from_bin(pData, static_cast<std::uint32_t>(nSize), &pRoot);
    NodePtr pNode(pRoot);
    if (!pNode || plist_get_node_type(pRoot) != PLIST_DICT) {
        return std::nullopt;
    }
    const std::string strXml = COrlunePlistDictionary(std::move(pNode)).ToXml();
    if (strXml.empty() || COrluneBinaryPlistBounds::IsBinary(strXml.data(), strXml.size())) {
        return std::nullopt;
    }
    return FromBytes(strXml.data(), strXml.size(), bTooDeep);
}

std::string COrlunePlistDictionary::ToXml() const {
    char* pXml = nullptr;
    std::uint32_t nLength = 0;
    plist_to_xml(static_cast<plist_t>(m_pDict.get()), &pXml, &nLength);
    if (pXml == nullptr) {
        return {};
    }
    std::string strXml(pXml, nLength);
    plist_to_xml_free(pXml);
    return strXml;
}

std::size_t COrlunePlistDictionary::Size() const {
    return plist_dict_get_size(static_cast<plist_t>(m_pDict.get()));
}

std::vector<std::string> COrlunePlistDictionary::Keys() const {
    std::vector<std::string> vecKeys;
    plist_dict_iter pIter = nullptr;
    plist_dict_new_iter(static_cast<plist_t>(m_pDict.get()), &pIter);
    if (pIter == nullptr) {
        return vecKeys;
    }
    for (;;) {
        char* szKey = nullptr;
        plist_t pValue = nullptr;
        plist_dict_next_item(static_cast<plist_t>(m_pDict.get()), pIter, &szKey, &pValue);
        if (szKey == nullptr) {
            break;
        }
        vecKeys.emplace_back(szKey);
        std::free(szKey);
    }
    std::free(pIter);
    return vecKeys;
}

bool COrlunePlistDictionary::Has(const std::string& strKey) const {
    return Item(strKey) != nullptr;
}

bool COrlunePlistDictionary::Equals(const COrlunePlistDictionary& other) const {
    // The XML form lists keys in order and every value with its type.
    return ToXml() == other.ToXml();
}

void* COrlunePlistDictionary::Item(const std::string& strKey) const {
    return plist_dict_get_item(static_cast<plist_t>(m_pDict.get()), strKey.c_str());
}

std::optional<std::int64_t> COrlunePlistDictionary::GetInteger(const std::string& strKey) const {
    plist_t pItem = static_cast<plist_t>(Item(strKey));
    if (pItem == nullptr || plist_get_node_type(pItem) != PLIST_UINT) {
        return std::nullopt;
    }
    std::uint64_t nValue = 0;
    plist_get_uint_val(pItem, &nValue);
    // libplist keeps negative integers as their 64-bit two's complement.
    return static_cast<std::int64_t>(nValue);
}

std::optional<double> COrlunePlistDictionary::GetReal(const std::string& strKey) const {
    plist_t pItem = static_cast<plist_t>(Item(strKey));
    if (pItem == nullptr)
        return std::nullopt;
    if (plist_get_node_type(pItem) == PLIST_UINT)
        return static_cast<double>(*GetInteger(strKey));
    if (plist_get_node_type(pItem) != PLIST_REAL)
        return std::nullopt;
    double dValue = 0;
    plist_get_real_val(pItem, &dValue);
    if (!std::isfinite(dValue))
        return std::nullopt;
    return dValue;
}

std::optional<bool> COrlunePlistDictionary::GetBool(const std::string& strKey) const {
    plist_t pItem = static_cast<plist_t>(Item(strKey));
    if (pItem == nullptr || plist_get_node_type(pItem) != PLIST_BOOLEAN) {
        return std::nullopt;
    }
    std::uint8_t nValue = 0;
    plist_get_bool_val(pItem, &nValue);
    return nValue != 0;
}

std::optional<std::string> COrlunePlistDictionary::GetString(const std::string& strKey) const {
    plist_t pItem = static_cast<plist_t>(Item(strKey));
    if (pItem == nullptr || plist_get_node_type(pItem) != PLIST_STRING) {
        return std::nullopt;
    }
    std::uint64_t nLength = 0;
    const char* szValue = plist_get_string_ptr(pItem, &nLength);
    if (szValue == nullptr) {
        return std::string();
    }
    return std::string(szValue, static_cast<std::size_t>(nLength));
}

void COrlunePlistDictionary::SetUnsigned(const std::string& strKey, std::uint64_t nValue) {
    plist_dict_set_item(static_cast<plist_t>(m_pDict.get()), strKey.c_str(), plist_new_uint(nValue));
}

void COrlunePlistDictionary::SetReal(const std::string& strKey, double dValue) {
    plist_dict_set_item(static_cast<plist_t>(m_pDict.get()), strKey.c_str(), plist_new_real(dValue));
}

void COrlunePlistDictionary::SetBool(const std::string& strKey, bool bValue) {
    plist_dict_set_item(static_cast<plist_t>(m_pDict.get()), strKey.c_str(), plist_new_bool(bValue ? 1 : 0));
}

void COrlunePlistDictionary::SetString(const std::string& strKey, const std::string& strValue) {
    plist_dict_set_item(static_cast<plist_t>(m_pDict.get()), strKey.c_str(), plist_new_string(strValue.c_str()));
}

void COrlunePlistDictionary::Remove(const std::string& strKey) {
    plist_dict_remove_item(static_cast<plist_t>(m_pDict.get()), strKey.c_str());
}
