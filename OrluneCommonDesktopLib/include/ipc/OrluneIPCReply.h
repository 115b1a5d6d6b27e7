#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "ipc/OrluneIPCMessage.h"

class COrluneIPCConnection;

// The way back to the sender of one request: bound to the connection the
// request came on and to the request's serial, so it reaches that sender
// and no other. At most one reply is sent per request.
// Send and Refuse may be called from any thread; the reply leaves, and the
// refused connection closes, on the main thread.
class COrluneIPCReply {
public:
    COrluneIPCReply(std::weak_ptr<COrluneIPCConnection> connection, std::uint32_t nSerial);

    // False when a reply was sent already or the connection is gone.
    bool Send(const COrluneIPCMessage& message);
    // Closes the connection the request came on without a reply: its sender
    // is not served, and nothing it sent is handled from this call on.
    void Refuse();

private:
    std::weak_ptr<COrluneIPCConnection> m_connection;
    const std::uint32_t m_nSerial;
    std::atomic<bool> m_bSent{false};
};
