#pragma once

#include <string>
#include <vector>

#include "IPowerControl.h"

// logind's Manager on the system bus: PowerOff(false), Reboot(false) and
// TerminateSession, so a log-off ends the session the way logind does
// rather than killing its processes.
//
// Called by root, logind skips the checks it makes for a user: whether
// other users have sessions open and whether another user's block inhibitor
// holds. GetRequiredActions names the actions logind would ask polkit about
// for the user, from logind's sessions and inhibitors, as logind chooses
// them: the "-multiple-sessions" action while another user has a session of
// class "user", the "-ignore-inhibit" action while another user's "block"
// inhibitor of "shutdown" holds, else the plain action.
class CLogindPowerControl : public IPowerControl {
public:
    struct CSession {
        uid_t nUid = 0;
        std::string strClass;
    };
    struct CInhibitor {
        std::string strWhat;  // colon-separated, "shutdown:sleep"
        std::string strMode;  // "block" or "delay"
        uid_t nUid = 0;
    };

    bool PowerOff() override;
    bool Reboot() override;
    bool TerminateSession(const std::string& strSessionId) override;
    std::optional<std::vector<std::string>> GetRequiredActions(bool bReboot, uid_t nUid) override;

    static std::vector<std::string> ChooseActions(bool bReboot, uid_t nUid, const std::vector<CSession>& sessions,
                                                  const std::vector<CInhibitor>& inhibitors);
};
