#pragma once

#include <cstdint>
#include <string>

namespace orlune {

// Base-36 digits; a digit's value is its position.
inline constexpr const char* charsetBase36 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Most significant digit first, no leading zeros ("0" for 0).
std::string ConvertToBase36(std::uint32_t value);

// Reads upper-case base-36 digits, wrapping modulo 2^32. Does not validate:
// callers that take outside text check it first.
std::uint32_t ConvertFromBase36(const std::string& text);

// The address code: one random base-36 character, then the address (octets
// in network order) in base 36, left-padded with "0" to seven digits.
bool Base36IPEncode(std::uint32_t address, std::string& code);

// Decodes an address code in any case; address is 0 on failure.
bool Base36IPDecode(std::uint32_t& address, const std::string& code);

}  // namespace orlune
