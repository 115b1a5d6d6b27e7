#pragma once

#include <QString>

#include <string>

#include "OrluneTypes.h"

// Conversions between Qt's strings and the core's strings. They never fail:
// what cannot be converted gives an empty result.
namespace orlune_utils {

// The string's UTF-16 code units.
orlune::q_string u16stringFromNSString(const QString& strText);
// The string's bytes when it is entirely ASCII; "" otherwise.
std::string stringFromNSString(const QString& strText);
// The same code units.
QString NSStringFromU16String(const orlune::q_string& strText);
// ASCII up to the first zero byte; a byte above 0x7F gives "".
QString NSStringFromString(const std::string& strText);

}  // namespace orlune_utils
