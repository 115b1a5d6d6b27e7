#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "OrluneLogger.h"
#include "ipc/OrluneIPCFrame.h"
#include "ipc/OrluneIPCPeer.h"
#include "ipc/OrluneIPCSocket.h"

class COrluneIPCListener;
class QSocketNotifier;
class QTimer;

// One accepted peer of a listener, on the main thread. Reads whatever the
// socket has without blocking, cuts it into frames and hands each to the
// listener; writes replies without blocking, keeping what the socket does
// not take at once (up to a bound). Ends on end of stream, an error, a broken
// frame, a frame that does not arrive whole in time, idleness or when the
// server refuses the peer, and then tells the listener once.
class COrluneIPCConnection : public std::enable_shared_from_this<COrluneIPCConnection> {
public:
    COrluneIPCConnection(orlune::ipc::CUniqueFd socket, std::shared_ptr<COrluneIPCPeer> pPeer, std::string strService,
                         std::weak_ptr<COrluneIPCListener> listener);
    ~COrluneIPCConnection();

    void Start();
    // Queues a whole frame; false when the connection has ended.
    bool Write(const std::string& strFrame);
    // Ends without telling the listener (the listener is closing).
    void Shutdown();
    // Ends now, also from within the listener's handler of a message of this
    // connection (no later message of it is handled); the listener is told
    // as for any end.
    void Disconnect();
    // Refuses the peer, from any thread: no message of it is handled from now
    // on, and it is disconnected on the main thread (at once when called
    // there).
    void Refuse();

    const COrluneIPCPeer& GetPeer() const { return *m_pPeer; }
    std::string Describe() const;

private:
    void OnReadable();
    void OnWritable();
    void OnIdle();
    void OnFrameTimeout();
    void Flush();
    void End(const std::string& strWhy, bool bError);
    void Log(const std::string& strLine, orlune::log_severity_level level);

    orlune::ipc::CUniqueFd m_socket;
    const std::shared_ptr<COrluneIPCPeer> m_pPeer;
    const std::string m_strService;
    const std::weak_ptr<COrluneIPCListener> m_listener;
    orlune::ipc::CFrameReader m_reader;
    std::string m_strOutput;
    std::unique_ptr<QSocketNotifier, void (*)(QSocketNotifier*)> m_pReadNotifier;
    std::unique_ptr<QSocketNotifier, void (*)(QSocketNotifier*)> m_pWriteNotifier;
    std::unique_ptr<QTimer, void (*)(QTimer*)> m_pIdleTimer;
    std::unique_ptr<QTimer, void (*)(QTimer*)> m_pFrameTimer;
    bool m_bEnded = false;
    std::atomic<bool> m_bRefused{false};
};
