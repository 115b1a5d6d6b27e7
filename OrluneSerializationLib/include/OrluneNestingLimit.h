#pragma once

#include <cstddef>
#include <string_view>

#include "OrluneSerializationLimits.h"

namespace orlune {

// The property tree's JSON and XML parsers and writers descend one call
// level per nesting level, so a hostile text only a few kilobytes long can
// overflow the stack. The stored trees are a handful of levels deep; these
// scans measure the nesting of a text before it is parsed, and a tree
// deeper than the bound (orlune::limits::kTreeNesting) is not written.

// Deepest nesting of arrays and objects, outside strings.
std::size_t JsonNestingDepth(std::string_view text);

// Deepest nesting of elements, skipping comments, CDATA sections,
// processing instructions, declarations and quoted attribute values. Not a
// validator: the parser still judges the text.
std::size_t XmlNestingDepth(std::string_view text);

}  // namespace orlune
