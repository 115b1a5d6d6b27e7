#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "OrluneTypes.h"

namespace orlune {

// One byte per code unit: the unit's low 8 bits.
std::string q_string_To_ansi(const q_string& text);

// One code unit per byte, the byte sign-extended (0x80..0xFF give
// 0xFF80..0xFFFF), so q_string_To_ansi restores the same bytes.
q_string ansi_To_q_string(const std::string& text);

// Whole-text UTF-16 -> UTF-8. An unpaired surrogate fails the whole
// conversion: empty result and one ERROR line.
std::string q_string_To_utf8(const q_string& text);

// UTF-8 -> UTF-16 of the text up to its first NUL byte. Invalid UTF-8 fails
// the whole conversion: empty result and one ERROR line.
q_string utf8_To_q_string(const std::string& text);

// Bounded copy into dst[dstUnits], always terminated: copies
// min(srcUnits, dstUnits - 1) units and zero-fills the rest. False (dst
// untouched) for a null dst or src or a zero dstUnits.
bool SecureStringCopy(char16_t* dst, std::size_t dstUnits, const char16_t* src, std::size_t srcUnits);
bool SecureStringCopy(char16_t* dst, std::size_t dstUnits, const q_string& src);

// The decimal number at the start of the text (strtoul rules, cut to 32
// bits); 0 when there is none.
std::uint32_t q_string_To_q_uint32(const q_string& text);

}  // namespace orlune
