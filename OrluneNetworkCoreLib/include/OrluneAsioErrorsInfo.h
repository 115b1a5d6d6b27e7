#pragma once

#include <string>

#include <boost/system/error_code.hpp>

#include "OrluneNetworkErrors.h"

namespace orlune {

// Turns an I/O error into the portable code. For a known category the text
// is replaced by the error's description; for an unlisted value of a known
// category " - error code <n>" is appended. A success code and an error of an
// unknown category leave the text as it came in.
ErrorCode GetErrorInfo(const boost::system::error_code& error, std::string& text);

}  // namespace orlune
