#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ipc/XPCManager.h"

class AppTracker;
class IPowerControl;
class UserHandler;

// The daemon's service "com.zelto.studentdaemon". Only the installed student
// application run by the console user is answered; anyone else gets no reply
// and a WARNING line. The first present key decides:
//   "isAppRunning"       "response" = "1" when the asking user runs more than
//                        one copy, else "0"
//   "reloadPreferences"  the tracker decides again; empty reply
//   "control"            exactly "0", "1" or "2": empty reply, then the power
//                        command on a later turn of the main queue; any other
//                        value: empty reply, nothing done (WARNING)
//   none of them         no reply
// Main thread.
class CStudentDaemonService {
public:
    CStudentDaemonService(UserHandler& users, std::shared_ptr<IPowerControl> pPower);

    void Handle(const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>& reply,
                const COrluneIPCPeer& peer);
    bool IsAcceptedPeer(const COrluneIPCPeer& peer) const;
    static std::optional<int> ParseControl(const std::string& strValue);

private:
    UserHandler& m_users;
    const std::shared_ptr<IPowerControl> m_pPower;
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};
