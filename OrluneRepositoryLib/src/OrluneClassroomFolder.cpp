#include "OrluneClassroomFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace orlune {

namespace {

constexpr const char* kClassroomsBelowData = "/Zelto/Orlune/Settings/Classrooms/";

std::string GetEnvironment(const char* szName) {
    const char* szValue = std::getenv(szName);
    return szValue != nullptr ? std::string(szValue) : std::string();
}

std::string GetHomeFolder() {
    std::string strHome = GetEnvironment("HOME");
    if (!strHome.empty()) {
        return strHome;
    }
    long nSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> vecBuffer(nSize > 0 ? static_cast<std::size_t>(nSize) : 16384u);
    passwd entry{};
    passwd* pResult = nullptr;
    if (::getpwuid_r(::getuid(), &entry, vecBuffer.data(), vecBuffer.size(), &pResult) == 0 && pResult != nullptr &&
        pResult->pw_dir != nullptr) {
        return pResult->pw_dir;
    }
    return {};
}

}  // namespace

std::string GetClassroomFolder() {
    std::string strData = GetEnvironment("XDG_DATA_HOME");
    if (strData.empty() || strData.front() != '/') {
        const std::string strHome = GetHomeFolder();
        if (strHome.empty()) {
            return {};
        }
        strData = strHome + "/.local/share";
    }
    while (strData.size() > 1 && strData.back() == '/') {
        strData.pop_back();
    }
    if (strData == "/") {
        strData.clear();
    }
    return strData + kClassroomsBelowData;
}

}  // namespace orlune
