#pragma once
// Temporary stand-in for the utilities library's string helpers.
#include <string>

#include "OrluneTypes.h"

namespace orlune {
std::string q_string_To_ansi(const q_string& text);
}  // namespace orlune
