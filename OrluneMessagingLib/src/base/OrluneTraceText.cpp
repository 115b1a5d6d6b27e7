#include "OrluneTraceText.h"

#include <cstdio>

namespace orlune {

void AppendTraceLine(std::string& text, std::string_view label, std::string_view value) {
    text += "\n| \t";
    text += label;
    text += ": ";
    text += value;
}

std::string TraceNarrow(const q_string& value) {
    std::string narrow;
    narrow.reserve(value.size());
    for (char16_t unit : value) {
        narrow.push_back(static_cast<char>(unit & 0xFF));
    }
    return narrow;
}

std::string TraceText(const std::string& value) {
    return value.substr(0, value.find('\0'));
}

std::string TraceRawByte(std::uint8_t value) {
    return std::string(1, static_cast<char>(value));
}

std::string TraceHex(std::uint32_t value) {
    char digits[16];
    std::snprintf(digits, sizeof(digits), "0x%x", static_cast<unsigned>(value));
    return digits;
}

}  // namespace orlune
