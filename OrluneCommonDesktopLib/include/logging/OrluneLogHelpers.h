#pragma once

#include <QString>

#include <string>
#include <system_error>

// Platform errors and path information into the process log.
namespace orlune_utils {

// "<context> <error message>" at ERROR, WARNING or INFO. A message that is
// not valid UTF-8 is logged as "Invalid error description string" at ERROR.
void LogNSError(const std::error_code& error, const char* szContext);
void LogNSErrorAsWarning(const std::error_code& error, const char* szContext);
void LogNSErrorAsInfo(const std::error_code& error, const char* szContext);
// "<context> <label>: <text>" at INFO, the text as UTF-8.
void LogNSStringInfo(const char* szLabel, const QString& strText, const char* szContext);

}  // namespace orlune_utils
