#pragma once

#include <chrono>
#include <string>

namespace orlune {

// The "--name=value" options of the service programs' command lines.
class COrluneCommandLineOption {
public:
    COrluneCommandLineOption() = delete;

    // True when strArg is "--<strName>=<value>"; strValue then holds the
    // value (possibly empty).
    static bool Take(const std::string& strArg, const std::string& strName, std::string& strValue);
    // True when strValue starts with a non-negative decimal number, which
    // value then holds as milliseconds (what follows the digits is ignored).
    static bool ParseMs(const std::string& strValue, std::chrono::milliseconds& value);
};

}  // namespace orlune
