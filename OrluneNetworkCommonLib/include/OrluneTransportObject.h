#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <mutex>
#include <string>
#include <vector>

#include "OrluneSocketEvents.h"

class COrluneBaseSocket;
class COrluneMemStorage;
class COrluneMessageBase;
class IOrluneTransportEvents;

namespace orlune {

// Admission of a transport object: only admitted objects receive the
// engine's SendData to a list.
enum TransportAdmission : std::uint32_t {
    eTransportObjectNew = 1,
    eTransportObjectAdmitted = 2,
};

}  // namespace orlune

// One TCP connection of a transport engine. It is its socket's event sink and
// hands every socket event on to the engine (held weakly: once the engine is
// gone, callbacks do nothing). It carries the peer's MCS user id (0 while
// unknown) and admission state, both set by the owning engine.
//
// Threads: the socket calls in on the network threads; SendData, Close and
// the accessors may be called from any thread at the same time. The socket
// reference is guarded by the object's lock, which is never held while the
// engine is called; the MCS id, admission and remote address are atomic.
class COrluneTransportObject : public IOrluneSocketEvents, public std::enable_shared_from_this<COrluneTransportObject> {
public:
    COrluneTransportObject(const std::shared_ptr<IOrluneTransportEvents>& events,
                           const std::shared_ptr<COrluneBaseSocket>& socket);
    ~COrluneTransportObject() override = default;

    COrluneTransportObject(const COrluneTransportObject&) = delete;
    COrluneTransportObject& operator=(const COrluneTransportObject&) = delete;

    // Closes and releases the socket when one is held; the MCS id becomes 0
    // in every case, the admission state stays.
    void Close();

    // Serialises message and writes it (queued unless synchronous).
    bool SendData(const std::shared_ptr<COrluneMessageBase>& message, bool synchronous);
    // Queues bytes that are already serialised. One storage may be queued on
    // several objects at once: sockets only read it.
    bool SendData(const std::shared_ptr<COrluneMemStorage>& storage);

    // Bytes queued on the socket by SendData and not yet written.
    std::uint64_t GetPendingBytes() const { return m_nPendingBytes.load(); }

    std::uint16_t GetMCSId() const { return m_nMCSId.load(); }
    void SetMCSId(std::uint16_t mcsId) { m_nMCSId.store(mcsId); }
    // Sets mcsId only while the id is still expected; false otherwise.
    bool ChangeMCSId(std::uint16_t expected, std::uint16_t mcsId) {
        return m_nMCSId.compare_exchange_strong(expected, mcsId);
    }
    std::uint32_t GetAdmissionState() const { return m_nAdmissionState.load(); }
    void SetAdmissionState(std::uint32_t state) { m_nAdmissionState.store(state); }

    // Set by an engine on a connection it accepted, before it reads, and
    // cleared when the engine admits it: meanwhile its frames go to the
    // engine's OnUnadmittedReceiveCompletion.
    bool AwaitsAdmission() const { return m_bAwaitsAdmission.load(); }
    void SetAwaitsAdmission(bool awaits) { m_bAwaitsAdmission.store(awaits); }
    // Whether a whole frame has arrived on the connection.
    bool HasDelivered() const { return m_bDelivered.load(); }
    // When the last whole frame arrived; when the object was made until
    // one has.
    std::chrono::steady_clock::time_point GetLastFrameTime() const {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(m_nLastFrame.load()));
    }
    // Sets the time-out of the held socket's next messages; false without
    // a socket.
    bool SetSocketTimeout(std::uint32_t seconds);

    // The peer's IPv4 address (network byte order), noted from the socket
    // when the first frame arrives; 0 until then.
    std::uint32_t GetRemoteAddress() const { return m_nRemoteAddress.load(); }
    void SetRemoteAddress(std::uint32_t address) { m_nRemoteAddress.store(address); }

    // True while a socket is held.
    bool HasSocket() const;
    // Whether Close was called: the connection ended on our side, and its
    // socket's later errors are no longer reported.
    bool IsClosedByUs() const;

    // IOrluneSocketEvents
    void OnConnect(bool& startReceive) override;
    std::uint32_t OnReceiveCompletion(std::uint32_t bytesSoFar, const std::vector<std::uint8_t>& buffer) override;
    bool OnDataReceived(std::uint32_t bytes, const std::vector<std::uint8_t>& buffer,
                        const std::shared_ptr<COrluneBaseSocket>& socket) override;
    // The engines frame and rebuild from views, so frames are never copied
    // out of the socket's read buffer.
    bool TakesViews() const override { return true; }
    std::uint32_t OnReceiveCompletionView(std::span<const std::uint8_t> bytesSoFar) override;
    bool OnDataReceivedView(std::span<const std::uint8_t> message,
                            const std::shared_ptr<COrluneBaseSocket>& socket) override;
    bool OnDataSent(std::uint32_t bytes, const std::shared_ptr<COrluneBaseStorage>& storage) override;
    void OnTimer() override;
    bool OnNetworkError(orlune::NetworkErrorCategory category, orlune::ErrorCode code,
                        const std::string& text) override;

private:
    std::shared_ptr<COrluneBaseSocket> GetSocket() const;
    // Hands the framing question to the engine, as the admission asks.
    std::uint32_t AskFraming(std::uint32_t received, std::span<const std::uint8_t> buffer);
    // Notes the peer's address on the first frame and hands the frame on.
    bool Deliver(std::uint32_t bytes, std::span<const std::uint8_t> buffer,
                 const std::shared_ptr<COrluneBaseSocket>& socket);
    // Queues storage on socket and counts its bytes as pending until sent.
    bool QueueOnSocket(COrluneBaseSocket& socket, const std::shared_ptr<COrluneMemStorage>& storage);
    // A send found no open socket: INFO after our own Close, ERROR otherwise.
    void LogNoSocket() const;

    std::weak_ptr<IOrluneTransportEvents> m_wpEngine;
    mutable std::mutex m_socketLock;  // guards m_spSocket and m_bClosedByUs
    std::shared_ptr<COrluneBaseSocket> m_spSocket;
    bool m_bClosedByUs = false;  // guarded by m_socketLock
    std::atomic<std::uint16_t> m_nMCSId{0};
    std::atomic<std::uint32_t> m_nAdmissionState{orlune::eTransportObjectNew};
    std::atomic<bool> m_bAwaitsAdmission{false};
    std::atomic<bool> m_bDelivered{false};
    std::atomic<std::chrono::steady_clock::rep> m_nLastFrame{
        std::chrono::steady_clock::now().time_since_epoch().count()};
    std::atomic<std::uint32_t> m_nRemoteAddress{0};
    std::atomic<std::uint64_t> m_nPendingBytes{0};
};
