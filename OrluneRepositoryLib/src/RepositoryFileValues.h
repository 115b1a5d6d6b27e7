#pragma once

#include <string>

#include "OrluneTypes.h"

namespace orlune {

// True for the 36-character GUID text form (8-4-4-4-12 hexadecimal digits
// in either case, separated by "-"). Ids become file and element names, so
// anything else (empty, "/", "..", NUL, markup) is refused before use.
bool IsGuidShapedId(const std::string& strId);

// The value as it may go into a classroom file: C0 control characters other
// than tab, line feed and carriage return are dropped (XML cannot carry
// them, and a NUL would end the file's text early), and so are unpaired
// surrogates, which have no UTF-8 form.
q_string CleanFileValue(const q_string& strValue);
std::string CleanFileValue(const std::string& strValue);

}  // namespace orlune
