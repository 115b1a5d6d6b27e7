#pragma once

#include <string>

// Makes a privileged helper reachable, after the system has asked its user
// for an administrator's authorisation when needed. Runs on the helper
// manager's authorisation queue and may block there for the user's answer.
class IOrluneHelperInstaller {
public:
    enum class EResult {
        Installed,
        Cancelled,  // authorisation refused or cancelled by the user
        Failed,
    };
    virtual ~IOrluneHelperInstaller() = default;
    virtual EResult Install(const std::string& strHelperIdentifier) = 0;
};
