#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "OrluneCommonDesktopLimits.h"
#include "OrluneLogger.h"
#include "ipc/OrluneIPCConnectRate.h"
#include "ipc/OrluneIPCMessage.h"
#include "ipc/OrluneIPCPeer.h"
#include "ipc/OrluneIPCReply.h"
#include "ipc/OrluneIPCSocket.h"
#include "OrluneLogRateLimit.h"

class COrluneIPCConnection;
class QSocketNotifier;

// One served local-IPC name. Lives on the main thread: connections are
// accepted, read and answered there, one message at a time, never blocking.
//
// Each peer has its own buffer, so a slow or silent peer holds up nobody; a
// peer idle beyond the configured time-out, or whose frame has not arrived
// whole within the frame time-out, is disconnected. A new connection is
// closed at once (WARNING, a few per period) when its user has the configured
// number of connections per user already, or when all users but the
// preferred one have the configured number of peers together. The preferred
// user (the one the service is for, named by the PreferredUid function at
// each connection) is held to neither of those caps: its connections count
// only against the number of peers among themselves, so no other user can
// crowd it out. Every connect of a user counts against that user's connects
// per period, the preferred user's against a larger budget of its own, and
// each of its tries counts, refused ones too, before any peer is looked at:
// its own programs that connect again whatever they are told cost the loop
// a refusal each. The process the service watches (named by the ReservedPid
// function at each connection, from the kernel's record of the connecting
// process) has places of its own beside all of them, as many as one user may
// hold: the preferred user's own silent connections, which only idle out,
// cannot keep that process away.
// A frame that breaks the framing rules (too long, cut, too many entries,
// not UTF-8, a key twice) closes that connection with an ERROR line naming
// the peer; the other connections go on.
//
// The handler gets every message with its reply and the peer's credentials
// as the kernel recorded them at connect. The error handler runs each time a
// peer connection ends (gone, idle, broken or refused), with the same peer
// object as that connection's messages.
class COrluneIPCListener : public std::enable_shared_from_this<COrluneIPCListener> {
public:
    using Handler = std::function<void(const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>& reply,
                                       const COrluneIPCPeer& peer)>;
    using ErrorHandler = std::function<void(const COrluneIPCPeer& peer)>;
    using PreferredUid = std::function<bool(uid_t nUid)>;
    using ReservedPid = std::function<bool(pid_t nPid)>;

    // Main thread only. Empty when the name cannot be served (see OpenListenSocket).
    static std::shared_ptr<COrluneIPCListener> Open(const std::string& strService, Handler handler,
                                                    ErrorHandler errorHandler, PreferredUid preferredUid = nullptr,
                                                    ReservedPid reservedPid = nullptr);
    ~COrluneIPCListener();
    COrluneIPCListener(const COrluneIPCListener&) = delete;
    COrluneIPCListener& operator=(const COrluneIPCListener&) = delete;

    // Stops accepting, closes every peer and gives the name up. Main thread.
    void Close();
    std::size_t GetPeerCount() const { return m_connections.size(); }
    const std::string& GetService() const { return m_strService; }

    // Called by the connections (main thread).
    void OnMessage(const std::shared_ptr<COrluneIPCConnection>& connection, std::uint32_t nSerial,
                   const COrluneIPCMessage& message);
    void OnConnectionEnded(COrluneIPCConnection* pConnection);
    // A line about a peer's connection (broken, timed out, idle), a few per period.
    void LogForPeer(const std::string& strLine, orlune::log_severity_level level);

private:
    COrluneIPCListener(std::string strService, Handler handler, ErrorHandler errorHandler, PreferredUid preferredUid,
                       ReservedPid reservedPid, orlune::ipc::CListenSocket socket);
    void Start();
    void OnAcceptable();
    bool IsPreferred(uid_t nUid) const;
    bool IsReserved(pid_t nPid) const;
    // Why a new connection of the user's process cannot be taken now; empty
    // when it can, and then it counts against the user's connections per
    // period (the preferred user's tries count whatever the answer).
    std::string WhyRefused(uid_t nUid, pid_t nPid);
    static void LogLimited(COrluneLogRateLimit& limit, const std::string& strLine, orlune::log_severity_level level);

    const std::string m_strService;
    const Handler m_handler;
    const ErrorHandler m_errorHandler;
    const PreferredUid m_preferredUid;
    const ReservedPid m_reservedPid;
    orlune::ipc::CListenSocket m_socket;
    const std::size_t m_nConnectsPerPeriod;
    const std::size_t m_nPreferredConnectsPerPeriod;
    const std::chrono::milliseconds m_connectsPeriod;
    COrluneIPCConnectRate m_connectRate;
    COrluneIPCConnectRate m_preferredConnectRate;
    COrluneLogRateLimit m_refusalLog;
    COrluneLogRateLimit m_peerLog;
    std::unique_ptr<QSocketNotifier, void (*)(QSocketNotifier*)> m_pNotifier;
    std::map<COrluneIPCConnection*, std::shared_ptr<COrluneIPCConnection>> m_connections;
};
