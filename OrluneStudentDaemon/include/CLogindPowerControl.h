#pragma once

#include "IPowerControl.h"

// logind's Manager on the system bus: PowerOff(false), Reboot(false) and
// TerminateSession, so a log-off ends the session the way logind does
// rather than killing its processes.
class CLogindPowerControl : public IPowerControl {
public:
    bool PowerOff() override;
    bool Reboot() override;
    bool TerminateSession(const std::string& strSessionId) override;
};
