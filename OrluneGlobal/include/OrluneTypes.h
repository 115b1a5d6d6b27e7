#pragma once

#include <cstdint>
#include <string>

namespace orlune {

// User-visible text travels as UTF-16; identifiers and versions are UTF-8.
using q_string = std::u16string;

using q_byte = std::uint8_t;
using q_int8 = std::int8_t;
using q_uint8 = std::uint8_t;
using q_int16 = std::int16_t;
using q_uint16 = std::uint16_t;
using q_int32 = std::int32_t;
using q_uint32 = std::uint32_t;
using q_int64 = std::int64_t;
using q_uint64 = std::uint64_t;

}  // namespace orlune
