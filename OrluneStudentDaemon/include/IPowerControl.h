#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// Shut down, restart, end a login session. Main thread.
class IPowerControl {
public:
    virtual ~IPowerControl() = default;
    virtual bool PowerOff() = 0;
    virtual bool Reboot() = 0;
    virtual bool TerminateSession(const std::string& strSessionId) = 0;
    // The polkit actions the user nUid would have to hold for the power
    // manager itself to power off (bReboot: restart) at the user's request
    // now; none when the power manager cannot be asked.
    virtual std::optional<std::vector<std::string>> GetRequiredActions(bool bReboot, uid_t nUid) = 0;
};
