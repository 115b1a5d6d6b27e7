#include "machine/DesktopIdentity.h"

#include <pwd.h>
#include <unistd.h>

#include <QLocale>

#include <vector>

#include "machine/MacMachineInfo.h"
#include "OrluneLogger.h"

namespace orlune {

std::string CDesktopIdentity::MachineId(const std::string& strFallbackLog) {
    auto strSerial = MacMachineInfo::GetSystemSerialNumber();
    if (!strSerial || *strSerial == "0") {
        LogDebug(strFallbackLog);
        strSerial = MacMachineInfo::GetHardwareUUID();
    }
    return strSerial.value_or("");
}

std::string CDesktopIdentity::UserNameFrom(const std::string& strGecos, const std::string& strLogin) {
    const std::string strFull = strGecos.substr(0, strGecos.find(','));
    return strFull.empty() ? strLogin : strFull;
}

std::string CDesktopIdentity::UserName() {
    struct passwd entry {};
    struct passwd* pResult = nullptr;
    std::vector<char> vecBuffer(16384);
    if (::getpwuid_r(::getuid(), &entry, vecBuffer.data(), vecBuffer.size(), &pResult) != 0 || pResult == nullptr) {
        return {};
    }
    return UserNameFrom(pResult->pw_gecos != nullptr ? pResult->pw_gecos : "",
                        pResult->pw_name != nullptr ? pResult->pw_name : "");
}

std::string CDesktopIdentity::HostName() {
    std::vector<char> vecName(256, '\0');
    if (::gethostname(vecName.data(), vecName.size() - 1) != 0) {
        return {};
    }
    return std::string(vecName.data());
}

std::string CDesktopIdentity::UserLanguage() {
    return QLocale::languageToCode(QLocale::system().language()).toStdString();
}

}  // namespace orlune
