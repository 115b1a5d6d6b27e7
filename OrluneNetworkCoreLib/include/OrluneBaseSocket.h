#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "OrluneNetworkErrors.h"

class COrluneBaseStorage;
class COrluneQueuedBytesBudget;
class IOrluneSocketEvents;

namespace orlune {

// "ErrorCode::<name>", or "ErrorCode::Unknown" outside -1..45.
std::string to_string(ErrorCode code);
// "NetworkErrorCategory::<name>", or "NetworkErrorCategory::Unknown".
std::string to_string(NetworkErrorCategory category);

}  // namespace orlune

// The socket interface the rest of the system sees. Every operation fails
// by default; each concrete socket overrides what it supports. Sockets are
// always owned by shared pointers.
class COrluneBaseSocket {
public:
    // Kept inside the class: the plain names would collide with other
    // enumerations of the orlune namespace (eOpen, eConnected).
    enum SocketState : std::int32_t {
        eOpen = 0,
        eConnecting = 1,
        eConnected = 2,
        eClosing = 3,
        eClosed = 4,
    };

    COrluneBaseSocket() = default;
    COrluneBaseSocket(const COrluneBaseSocket&) = delete;
    COrluneBaseSocket& operator=(const COrluneBaseSocket&) = delete;
    virtual ~COrluneBaseSocket() = default;

    // ip is an IPv4 address in network byte order, port in host order.
    virtual bool Connect(std::uint32_t ip, std::uint16_t port);
    virtual bool Listen(std::uint16_t port);
    virtual bool Close();
    virtual bool IsOpen() const;
    virtual bool Send(const std::shared_ptr<COrluneBaseStorage>& storage);
    virtual bool SendSync(const std::shared_ptr<COrluneBaseStorage>& storage);
    virtual bool SendTo(const std::shared_ptr<COrluneBaseStorage>& storage, std::uint32_t ip);
    virtual bool StartTimer(std::uint16_t seconds);
    // The peer's (remote) or own address in network byte order; 0 for none.
    virtual std::uint32_t GetIPAddress(bool remote) const;
    // Bounds how long a peer that vanished without a word (its cable pulled,
    // its computer off) goes unnoticed. After seconds without anything from
    // the peer its system is probed, and once data or probes have stayed
    // unanswered for twice that the connection fails with a receive error.
    // The peer's system answers by itself, however busy the peer's program
    // is. Needs an open descriptor; 0 changes nothing. False where the
    // socket cannot do it.
    virtual bool WatchPeer(std::uint32_t seconds);
    // Bounds the memory the storages of queued sends may hold (each counted
    // by what it keeps, not by what it sends). A Send that would pass the
    // bound fails the connection as a failed write does (eSend), so a peer
    // that stops reading cannot grow this process. 0 lifts the bound.
    // False where the socket cannot do it.
    virtual bool LimitQueuedBytes(std::uint64_t bytes);
    // Counts what the queued sends hold also against a budget that many
    // connections share, in the name of the peer's address: a Send the
    // budget refuses fails the connection as one past the bound does.
    // Before the first Send, once; false where the socket cannot do it.
    virtual bool ShareQueuedBytes(const std::shared_ptr<COrluneQueuedBytesBudget>& budget);

    // Replaces the event sink; the socket holds it weakly.
    bool AdviseListener(const std::shared_ptr<IOrluneSocketEvents>& sink);
    // The sink, or empty when none was set or it is gone.
    std::shared_ptr<IOrluneSocketEvents> GetSocketNotify() const;
    // For a reader that holds the sink across many messages: takes the sink
    // again (under the lock) only when AdviseListener replaced it since
    // version was taken, and answers whether it did. Otherwise one atomic
    // load, so that steady traffic takes no lock. A version of kNoSinkVersion
    // always takes it.
    static constexpr std::uint64_t kNoSinkVersion = ~std::uint64_t{0};
    bool FollowSocketNotify(std::shared_ptr<IOrluneSocketEvents>& sink, std::uint64_t& version) const;

    // Whole seconds, 0 meaning none.
    void SetTimeout(std::uint32_t seconds);
    std::uint32_t GetTimeout() const;

    SocketState GetSocketState() const;
    bool IsCloseState() const;

    // Says that this side is ending the conversation and expects the peer
    // to close: a send that then meets the closed socket is a normal end,
    // said at INFO rather than as a fault.
    void ExpectPeerClose();
    bool IsPeerCloseExpected() const;

protected:
    void SetSocketState(SocketState state);
    // Sets desired only when the state is expected; false otherwise.
    bool ChangeSocketState(SocketState expected, SocketState desired);

    // Hands the failure to the sink's OnNetworkError and logs it, at INFO
    // when the sink handled it and at ERROR otherwise. Must not be called
    // with a lock held that the sink might need.
    void HandleNetworkError(orlune::NetworkErrorCategory category, const std::string& description,
                            orlune::ErrorCode code, const std::string& text);

private:
    static const char* GetStateText(std::int32_t state);

    // The sink may be replaced while completions read it.
    mutable std::mutex m_sinkLock;
    std::weak_ptr<IOrluneSocketEvents> m_spEvents;
    // Counts the AdviseListener calls; changed under m_sinkLock.
    std::atomic<std::uint64_t> m_nSinkVersion{0};
    std::atomic<std::uint32_t> m_nTimeout{0};
    std::atomic<std::int32_t> m_eState{eClosed};
    std::atomic<bool> m_bPeerCloseExpected{false};
};
