#include "RepositoryFileValues.h"

#include <cstddef>

namespace orlune {

namespace {

constexpr std::size_t kGuidLength = 36;

bool IsHyphenPosition(std::size_t nPos) {
    return nPos == 8 || nPos == 13 || nPos == 18 || nPos == 23;
}

bool IsHexDigit(char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
}

template <typename Unit>
bool IsDroppedControl(Unit ch) {
    return ch < 0x20 && ch != '\t' && ch != '\n' && ch != '\r';
}

bool IsHighSurrogate(char16_t ch) {
    return ch >= 0xD800 && ch <= 0xDBFF;
}
bool IsLowSurrogate(char16_t ch) {
    return ch >= 0xDC00 && ch <= 0xDFFF;
}

}  // namespace

bool IsGuidShapedId(const std::string& strId) {
    if (strId.size() != kGuidLength) {
        return false;
    }
    for (std::size_t i = 0; i < strId.size(); ++i) {
        const bool bValid = IsHyphenPosition(i) ? strId[i] == '-' : IsHexDigit(strId[i]);
        if (!bValid) {
            return false;
        }
    }
    return true;
}

q_string CleanFileValue(const q_string& strValue) {
    q_string strClean;
    strClean.reserve(strValue.size());
    for (std::size_t i = 0; i < strValue.size(); ++i) {
        const char16_t ch = strValue[i];
        if (IsHighSurrogate(ch)) {
            if (i + 1 < strValue.size() && IsLowSurrogate(strValue[i + 1])) {
                strClean += ch;
                strClean += strValue[++i];
            }
            continue;
        }
        if (IsLowSurrogate(ch) || IsDroppedControl(ch)) {
            continue;
        }
        strClean += ch;
    }
    return strClean;
}

std::string CleanFileValue(const std::string& strValue) {
    std::string strClean;
    strClean.reserve(strValue.size());
    for (const char ch : strValue) {
        if (!IsDroppedControl(static_cast<unsigned char>(ch))) {
            strClean += ch;
        }
    }
    return strClean;
}

}  // namespace orlune
