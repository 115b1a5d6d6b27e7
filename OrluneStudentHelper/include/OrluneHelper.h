#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "processes/OrluneInstalledPaths.h"
#include "OrluneLogRateLimit.h"
#include "OrluneStudentHelperLimits.h"
#include "ipc/XPCManager.h"

namespace orlune {
class COrluneMainQueueTimer;
}

// The base of a privileged helper: serves its name and answers the messages
// every helper understands, tested in this order:
//   "cleanAndKill"     end at once (the package owns the installed files)
//   "kill"             end once the helper has run its minimum lifetime
//   "getHelperVersion" reply "response" = the helper's version
// Everything else goes to the tool's handler. Any message from an accepted
// peer first cancels a pending end.
// The helper also ends by itself once it has been idle for the idle time
// (no connection of a peer it served open, no work the busy function
// reports, no message it served): its socket unit starts it again on the
// next connection. A zero idle time keeps it running. A peer the check
// refuses gets no reply, changes nothing, is disconnected (WARNING line, a
// few per period) and does not count as activity, nor does a connection
// that never sent a message: any local user may connect at will. Each
// connection that ends writes "received error" to the system log, a few per
// period.
// The preferred user's connections are always admitted (see
// OrluneIPCListener.h).
// Main thread: every message, timer and the end run there.
class OrluneHelper : public std::enable_shared_from_this<OrluneHelper> {
public:
    using PeerCheck = std::function<bool(const COrluneIPCPeer& peer)>;
    using Terminate = std::function<void()>;
    using Busy = std::function<bool()>;

    static constexpr const char* kHelperVersion = orlune::kStudentHelperVersion;

    struct CIdleEnd {
        std::chrono::milliseconds idleTime = orlune::limits::kHelperIdleTime;
        Busy busy;
    };

    // None without a service name or when the name cannot be served.
    // terminate ends the process; by default the main event loop is left.
    static std::shared_ptr<OrluneHelper> Create(
        const std::string& strServiceIdentifier, PeerCheck peerCheck, XPCManager::Handler handler,
        Terminate terminate = nullptr,
        std::chrono::milliseconds minimumLifetime = orlune::limits::kHelperMinimumLifetime,
        XPCManager::PreferredUid preferredUid = nullptr, CIdleEnd idleEnd = {std::chrono::milliseconds(0), nullptr});
    ~OrluneHelper();

    const std::string& GetServiceIdentifier() const { return m_strServiceIdentifier; }
    std::string GetHelperVersion() const { return kHelperVersion; }
    bool ShouldKillItself() const { return m_bShouldKillItself; }

    void ScheduleHelperForKilling(bool bKill, std::chrono::milliseconds delay);
    void KillItself();
    void CancelConnection();

private:
    OrluneHelper(std::string strServiceIdentifier, PeerCheck peerCheck, XPCManager::Handler handler,
                 Terminate terminate, std::chrono::milliseconds minimumLifetime, CIdleEnd idleEnd);
    bool StartListening(XPCManager::PreferredUid preferredUid);
    void ArmKillTimer(std::chrono::steady_clock::time_point deadline);
    void ArmIdleTimer(std::chrono::milliseconds delay);
    void OnIdleTimer();
    void Dispatch(const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>& reply,
                  const COrluneIPCPeer& peer);

    const std::string m_strServiceIdentifier;
    const PeerCheck m_peerCheck;
    const XPCManager::Handler m_handler;
    const Terminate m_terminate;
    const std::chrono::milliseconds m_minimumLifetime;
    const std::chrono::steady_clock::time_point m_startTime;
    bool m_bShouldKillItself = false;
    std::shared_ptr<orlune::COrluneMainQueueTimer> m_pKillTimer;
    const CIdleEnd m_idleEnd;
    // The last time a served peer sent a message or left, or work was pending.
    std::chrono::steady_clock::time_point m_lastActive;
    // The peers whose messages were served, while their connections are
    // open (the listener's peer object of each connection).
    std::set<const COrluneIPCPeer*> m_servedPeers;
    std::shared_ptr<orlune::COrluneMainQueueTimer> m_pIdleTimer;
    COrluneLogRateLimit m_refusalLog;
    COrluneLogRateLimit m_endLog;
};
