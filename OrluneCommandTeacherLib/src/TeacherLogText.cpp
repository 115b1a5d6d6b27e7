#include "TeacherLogText.h"

#include "OrluneCommandTeacherLimits.h"

#include "OrluneStringHelpers.h"

namespace orlune::teacher {

namespace {

// Escapes control characters and the backslash; with highBytes also every
// byte beyond ASCII (8-bit text of unknown encoding).
std::string Escaped(const std::string& text, bool highBytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '\\' || (highBytes && byte >= 0x80)) {
            result += "\\x";
            result += kHex[byte >> 4];
            result += kHex[byte & 0x0F];
        } else {
            result += c;
        }
    }
    return result;
}

}  // namespace

std::string ForLog(const orlune::q_string& text) {
    const bool capped = text.size() > orlune::limits::kLoggedTextUnits;
    const std::string result =
        Escaped(orlune::q_string_To_utf8(capped ? text.substr(0, orlune::limits::kLoggedTextUnits) : text), false);
    return capped ? result + "..." : result;
}

std::string ForLog(const std::string& text) {
    const bool capped = text.size() > orlune::limits::kLoggedTextUnits;
    const std::string result = Escaped(capped ? text.substr(0, orlune::limits::kLoggedTextUnits) : text, true);
    return capped ? result + "..." : result;
}

}  // namespace orlune::teacher
