#pragma once

#include <chrono>
#include <string>

#include "OrluneCommonDesktopLimits.h"
#include "helper/IOrluneHelperInstaller.h"

// The helper ships with the package as a socket-activated unit; installing
// means starting its socket unit through systemd's D-Bus interface
// (StartUnit, mode "replace") with interactive authorisation allowed, so
// polkit asks for an administrator. A refusal is Cancelled.
class COrluneSystemdHelperInstaller : public IOrluneHelperInstaller {
public:
    explicit COrluneSystemdHelperInstaller(std::string strSocketUnit,
                                           std::chrono::milliseconds timeout = orlune::limits::kHelperInstallTimeout)
        : m_strSocketUnit(std::move(strSocketUnit)), m_timeout(timeout) {}
    EResult Install(const std::string& strHelperIdentifier) override;

private:
    const std::string m_strSocketUnit;
    const std::chrono::milliseconds m_timeout;
};
