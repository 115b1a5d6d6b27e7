#include "OrluneCommandLineOption.h"

#include <charconv>

namespace orlune {

bool COrluneCommandLineOption::Take(const std::string& strArg, const std::string& strName, std::string& strValue) {
    const std::string strPrefix = "--" + strName + "=";
    if (strArg.rfind(strPrefix, 0) != 0) {
        return false;
    }
    strValue = strArg.substr(strPrefix.size());
    return true;
}

bool COrluneCommandLineOption::ParseMs(const std::string& strValue, std::chrono::milliseconds& value) {
    long nMs = 0;
    if (std::from_chars(strValue.data(), strValue.data() + strValue.size(), nMs).ec != std::errc() || nMs < 0) {
        return false;
    }
    value = std::chrono::milliseconds(nMs);
    return true;
}

}  // namespace orlune
