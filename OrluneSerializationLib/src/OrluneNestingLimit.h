#pragma once

#include <cstddef>
#include <string>

namespace orlune {

// The property tree's JSON and XML parsers descend one call level per
// nesting level, so a hostile text only a few kilobytes long can overflow
// the stack. The stored trees are a handful of levels deep; these scans
// measure the nesting of a text before it is parsed.
inline constexpr std::size_t kMaxTreeNesting = 256;

// Deepest nesting of arrays and objects, outside strings.
std::size_t JsonNestingDepth(const std::string& text);

// Deepest nesting of elements, skipping comments, CDATA sections,
// processing instructions, declarations and quoted attribute values. Not a
// validator: the parser still judges the text.
std::size_t XmlNestingDepth(const std::string& text);

}  // namespace orlune
