#include "OrluneStringHelpers.h"

#include <boost/locale/encoding_utf.hpp>

#include <algorithm>

#include "OrluneGuard.h"
#include "OrluneLogger.h"

namespace orlune {

std::string q_string_To_ansi(const q_string& text) {
    return ORLUNE_GUARDED(std::string(), [&] {
        std::string result;
        result.reserve(text.size());
        for (const char16_t unit : text) {
            result.push_back(static_cast<char>(static_cast<std::uint8_t>(unit & 0xFFu)));
        }
        return result;
    });
}

q_string ansi_To_q_string(const std::string& text) {
    return ORLUNE_GUARDED(q_string(), [&] {
        q_string result;
        result.reserve(text.size());
        for (const char c : text) {
            const auto widened = static_cast<std::int16_t>(static_cast<std::int8_t>(c));
            result.push_back(static_cast<char16_t>(widened));
        }
        return result;
    });
}

std::string q_string_To_utf8(const q_string& text) {
    return ORLUNE_GUARDED(std::string(),
                          [&] { return boost::locale::conv::utf_to_utf<char>(text, boost::locale::conv::stop); });
}

q_string utf8_To_q_string(const std::string& text) {
    return ORLUNE_GUARDED(
        q_string(), [&] { return boost::locale::conv::utf_to_utf<char16_t>(text.c_str(), boost::locale::conv::stop); });
}

bool SecureStringCopy(char16_t* dst, std::size_t dstUnits, const char16_t* src, std::size_t srcUnits) {
    if (dst == nullptr || dstUnits == 0 || src == nullptr) {
        return false;
    }
    std::fill(dst, dst + dstUnits, u'\0');
    std::copy_n(src, std::min(srcUnits, dstUnits - 1), dst);
    return true;
}

bool SecureStringCopy(char16_t* dst, std::size_t dstUnits, const q_string& src) {
    return SecureStringCopy(dst, dstUnits, src.data(), src.size());
}

std::uint32_t q_string_To_q_uint32(const q_string& text) {
    if (text.empty()) {
        return 0;
    }
    return ORLUNE_GUARDED(std::uint32_t{0}, [&] {
        // std::stoull follows strtoull and throws when no digit can be read
        // or the number does not fit in 64 bits.
        return static_cast<std::uint32_t>(std::stoull(q_string_To_ansi(text), nullptr, 10));
    });
}

}  // namespace orlune
