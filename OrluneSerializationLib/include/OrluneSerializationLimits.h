#pragma once

#include <cstddef>
#include <cstdint>

// The serialisation library's limits: how deep a text from a file or peer
// may nest before it is parsed, and how large a storage may grow, so that
// neither a hostile text nor a hostile length can overflow the stack or a
// length field.
namespace orlune::limits {

// Nesting of a JSON or XML text and depth of a property tree: the parsers and writers
// descend one call level per level, so a deeper text of a few kilobytes could overflow the stack.
inline constexpr std::size_t kTreeNesting = 256;
// Bytes a memory storage, buffer or counting storage holds: lengths and positions are 32-bit fields.
inline constexpr std::uint64_t kStorageBytes = std::uint64_t{4} * 1024 * 1024 * 1024 - 1;

}  // namespace orlune::limits
