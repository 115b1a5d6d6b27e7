#pragma once

#include <string>

namespace orlune {

// What the data providers of both desktop programs report alike about the
// machine and the account they run on. Class operations only; any thread.
class CDesktopIdentity {
public:
    // The firmware's serial number; when there is none, or it is "0" (as on
    // virtual machines), strFallbackLog at DEBUG and the hardware UUID.
    // Empty when neither is known.
    static std::string MachineId(const std::string& strFallbackLog);
    // The first comma-separated field of the account's GECOS text, else the
    // login name.
    static std::string UserNameFrom(const std::string& strGecos, const std::string& strLogin);
    // UserNameFrom for the account of this process; empty without one.
    static std::string UserName();
    // The kernel's host name; empty when it cannot be read.
    static std::string HostName();
    // The language code of the system locale ("en", "de"...).
    static std::string UserLanguage();
};

}  // namespace orlune
