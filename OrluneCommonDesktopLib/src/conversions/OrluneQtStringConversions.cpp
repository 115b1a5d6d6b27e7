#include "conversions/OrluneQtStringConversions.h"

#include <algorithm>

namespace orlune_utils {

orlune::q_string u16stringFromNSString(const QString& strText) {
    return orlune::q_string(reinterpret_cast<const char16_t*>(strText.utf16()),
                            static_cast<std::size_t>(strText.size()));
}

std::string stringFromNSString(const QString& strText) {
    std::string strResult;
    strResult.reserve(static_cast<std::size_t>(strText.size()));
    for (const QChar ch : strText) {
        if (ch.unicode() > 0x7F) {
            return {};
        }
        strResult += static_cast<char>(ch.unicode());
    }
    return strResult;
}

QString NSStringFromU16String(const orlune::q_string& strText) {
    return QString::fromUtf16(strText.data(), static_cast<qsizetype>(strText.size()));
}

QString NSStringFromString(const std::string& strText) {
    const std::string strHead = strText.substr(0, strText.find('\0'));
    if (std::any_of(strHead.begin(), strHead.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; })) {
        return {};
    }
    return QString::fromLatin1(strHead.data(), static_cast<qsizetype>(strHead.size()));
}

}  // namespace orlune_utils
