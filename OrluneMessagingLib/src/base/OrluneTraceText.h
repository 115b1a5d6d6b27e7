#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "OrluneTypes.h"

// The pieces every message trace is made of: one line per member,
// "\n| \t<label>: <value>".
namespace orlune {

void AppendTraceLine(std::string& text, std::string_view label, std::string_view value);

// Integers (8-bit ones included) and bools in decimal, signed ones with
// their sign.
template <std::integral T>
void AppendTraceLine(std::string& text, std::string_view label, T value) {
    if constexpr (std::is_signed_v<T>) {
        AppendTraceLine(text, label, std::to_string(static_cast<long long>(value)));
    } else {
        AppendTraceLine(text, label, std::to_string(static_cast<unsigned long long>(value)));
    }
}

// UTF-16 text with every code unit cut to its low 8 bits.
std::string TraceNarrow(const q_string& value);
// 8-bit text up to its first zero byte.
std::string TraceText(const std::string& value);
// The byte itself as one character, not its decimal form.
std::string TraceRawByte(std::uint8_t value);
// Lower-case hexadecimal without leading zeros, behind "0x".
std::string TraceHex(std::uint32_t value);

}  // namespace orlune
