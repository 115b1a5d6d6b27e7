#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ipc/IOrlunePeerAuthority.h"
#include "OrluneLogRateLimit.h"
#include "ipc/XPCManager.h"

class AppTracker;
class IPowerControl;
class UserHandler;

// The daemon's service "com.zelto.studentdaemon". Only the installed student
// application run by the console user is answered; anyone else gets no reply,
// is disconnected and a WARNING line (a few per period) is written. The
// console user's connections are always admitted (see OrluneIPCListener.h).
// The first present key decides:
//   "isAppRunning"       "response" = "1" when the asking user runs more than
//                        one copy, else "0"
//   "reloadPreferences"  the tracker decides again; empty reply
//   "control"            exactly "0", "1" or "2": empty reply, then the power
//                        command on a later turn of the main queue; any other
//                        value: empty reply, nothing done (WARNING)
//
// A power command gives the user no more than the power manager would give
// the user directly: shutting down or restarting is passed on only once
// polkit has said (without asking anyone) that the asking process holds
// every action the power manager would require of that user now (see
// IPowerControl::GetRequiredActions); else it is dropped with a WARNING. A
// log-off ends the session of the asking user, which the power manager lets
// any user do to their own session, and only while that user is still at
// the console. One power question per user is open at a time.
//   none of them         no reply
// Main thread.
class CStudentDaemonService {
public:
    CStudentDaemonService(UserHandler& users, std::shared_ptr<IPowerControl> pPower,
                          std::shared_ptr<IOrlunePeerAuthority> pAuthority);

    // Told the process id of every message answered (the application is heard from).
    void SetHeardHandler(std::function<void(pid_t nPid)> heard) { m_heard = std::move(heard); }

    void Handle(const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>& reply,
                const COrluneIPCPeer& peer);
    bool IsAcceptedPeer(const COrluneIPCPeer& peer) const;
    bool IsConsoleUser(uid_t nUid) const;
    static std::optional<int> ParseControl(const std::string& strValue);

private:
    void PassOn(int nCommand, const std::optional<IOrlunePeerAuthority::CSubject>& subject);
    void AuthorizeThenPassOn(int nCommand, const IOrlunePeerAuthority::CSubject& subject,
                             std::vector<std::string> actions);

    UserHandler& m_users;
    const std::shared_ptr<IPowerControl> m_pPower;
    const std::shared_ptr<IOrlunePeerAuthority> m_pAuthority;
    std::function<void(pid_t nPid)> m_heard;
    COrluneLogRateLimit m_refusalLog;
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};
