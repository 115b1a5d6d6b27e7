#pragma once

#include <string>

// Shut down, restart, end a login session. Main thread.
class IPowerControl {
public:
    virtual ~IPowerControl() = default;
    virtual bool PowerOff() = 0;
    virtual bool Reboot() = 0;
    virtual bool TerminateSession(const std::string& strSessionId) = 0;
};
