#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ipc/OrluneIPCFrame.h"
#include "ipc/OrluneIPCMessage.h"
#include "ipc/OrluneIPCSocket.h"

// The sending side of one connection to a local-IPC service. Exchanges are
// serialised on the connection; each waits no longer than its deadline
// (waiting for the connection included). A reply is matched to its request
// by serial, so a reply that arrives after its sender gave up is skipped by
// the next exchange instead of being taken for that one's answer.
// Any thread.
class COrluneIPCSender {
public:
    enum class EResult {
        Replied,  // the reply is in the out argument
        NoReply,  // sent; no reply was asked for or none came by the deadline
        Failed,   // the connection broke; it cannot be used again
    };

    // Empty when the service cannot be reached by the deadline.
    static std::shared_ptr<COrluneIPCSender> Connect(const std::string& strService,
                                                     std::chrono::steady_clock::time_point deadline);
    explicit COrluneIPCSender(orlune::ipc::CUniqueFd socket) : m_socket(std::move(socket)) {}

    EResult Exchange(const COrluneIPCMessage& request, bool bWantReply, std::chrono::steady_clock::time_point deadline,
                     COrluneIPCMessage& reply);

    // False once the connection broke or the server hung up.
    bool IsUsable();

private:
    bool WriteAll(const std::string& strFrame, std::chrono::steady_clock::time_point deadline);
    EResult ReadReply(std::uint32_t nSerial, std::chrono::steady_clock::time_point deadline, COrluneIPCMessage& reply);

    // Takes the connection for one exchange; false when it stays busy past the deadline.
    bool Acquire(std::chrono::steady_clock::time_point deadline);
    void Release();

    orlune::ipc::CUniqueFd m_socket;
    // The connection is held by one exchange at a time (m_bBusy); m_lock
    // guards only that flag, so a waiting sender can give up at its deadline.
    std::mutex m_lock;
    std::condition_variable m_idle;
    bool m_bBusy = false;
    std::uint32_t m_nNextSerial = 1;
    orlune::ipc::CFrameReader m_reader;
    std::atomic<bool> m_bBroken{false};
};
