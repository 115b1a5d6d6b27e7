#include <cstring>
#include <string>

#include "OrluneLogger.h"

namespace orlune {

void LogException(const char* file, int line) {
    // __FILE__ carries the build's folders; the base name is enough to find the handler.
    // It runs inside catch handlers, so it must not throw itself.
    try {
        const char* szName = file != nullptr ? file : "";
        if (const char* szSlash = std::strrchr(szName, '/'); szSlash != nullptr) {
            szName = szSlash + 1;
        }
        LogError("Exception caught: {" + std::string(szName) + ":" + std::to_string(line) + "}");
    } catch (...) {
    }
}

void LogException(const char* file, int line, const char* what) {
    LogException(file, line);
    try {
        // The text may be a parser's description or a full path: detail for
        // whoever debugs, not a second error.
        LogDebug(std::string("Exception message: ") + (what != nullptr ? what : ""));
    } catch (...) {
    }
}

}  // namespace orlune
