#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "OrluneCommonDesktopLimits.h"
#include "queue/OrluneJobQueue.h"
#include "ipc/OrluneIPCListener.h"
#include "ipc/OrluneIPCMessage.h"

class COrluneIPCSender;

// Messages between the processes of the student side: string dictionaries
// over local stream sockets (see OrluneIPCSocket.h and OrluneIPCFrame.h).
// One hidden shared instance; every operation is a class operation.
//
// ListenForService serves a name on the main thread (the listener's rules
// are in OrluneIPCListener.h); a name is served once per process.
//
// SendMessage reaches a service run by the configured server user (root).
// Synchronised, it waits on the calling thread for at most the time-out the
// caller gives and calls the reply callback there. Otherwise the exchange runs
// on the message queue of that name, in the order of the sends to it, and the
// reply callback is posted to the main queue. Each name has a queue of its own,
// so a service that is slow to answer (a helper waiting for an administrator)
// holds back only the messages to it, never the heartbeat to the daemon.
// A send that fails (no such service, a broken connection, no reply in
// time) calls no callback; a broken connection is forgotten so the next send
// opens a new one. Two sends to one name share its connection.
//
// The service tables are locked; every operation may be called from any
// thread (listening and cancelling a listener move to the main thread).
class XPCManager {
public:
    using Handler = COrluneIPCListener::Handler;
    using ErrorHandler = COrluneIPCListener::ErrorHandler;
    using PreferredUid = COrluneIPCListener::PreferredUid;
    using ReservedPid = COrluneIPCListener::ReservedPid;
    using ReplyHandler = std::function<void(const COrluneIPCMessage& reply)>;

    static constexpr const char* kResponseKey = "response";

    static XPCManager& SharedManager();

    // True when the name is served by this process (already or now).
    static bool ListenForService(const std::string& strService, Handler handler, ErrorHandler errorHandler,
                                 PreferredUid preferredUid = nullptr, ReservedPid reservedPid = nullptr);

    // True when a reply came (synchronised) or the message was queued (otherwise).
    static bool SendMessage(const std::vector<std::string>& values, const std::vector<std::string>& keys,
                            const std::string& strService, bool bSynchronized, ReplyHandler replyHandler,
                            std::chrono::milliseconds timeout = orlune::limits::kIpcSyncReplyTimeout);
    static bool SendMessage(const std::string& strValue, const std::string& strKey, const std::string& strService,
                            bool bSynchronized, ReplyHandler replyHandler,
                            std::chrono::milliseconds timeout = orlune::limits::kIpcSyncReplyTimeout);

    // Forgets the sending connection and closes the listener of the name.
    static void CancelService(const std::string& strService);

    static bool IsListening(const std::string& strService);
    // The open connections of peers to a name this process serves (0 when it
    // serves none). Main thread, where the listener keeps them.
    static std::size_t GetPeerCount(const std::string& strService);
    static bool HasSender(const std::string& strService);
    // Waits until every asynchronous send to the name queued before this call
    // has run; false when that takes longer than the time-out.
    static bool WaitForQueuedSends(const std::string& strService, std::chrono::milliseconds timeout);

    ~XPCManager();

private:
    XPCManager();
    std::shared_ptr<COrluneIPCSender> GetSender(const std::string& strService,
                                                std::chrono::steady_clock::time_point deadline);
    bool Exchange(const std::string& strService, const COrluneIPCMessage& request, bool bWantReply,
                  std::chrono::steady_clock::time_point deadline, COrluneIPCMessage& reply);
    void ForgetSender(const std::string& strService, const std::shared_ptr<COrluneIPCSender>& pSender);
    // The name's queue, made and started on its first send.
    std::shared_ptr<COrluneJobQueue> GetQueue(const std::string& strService);

    std::mutex m_lock;
    std::map<std::string, std::shared_ptr<COrluneIPCListener>> m_listenerServices;
    std::map<std::string, std::shared_ptr<COrluneIPCSender>> m_senderServices;
    // One per name sent to asynchronously: the product's few services.
    std::map<std::string, std::shared_ptr<COrluneJobQueue>> m_messageQueues;
};
