#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class COrluneBaseStorage;
class COrluneMessageBase;
class COrluneTransportObject;

// What a transport object reports to its engine. Every call arrives on a
// network I/O thread; calls for different connections run at the same time.
class IOrluneTransportEvents {
public:
    virtual ~IOrluneTransportEvents() = default;

    // The object's outgoing connection is up; clearing startReceiving keeps
    // the socket from reading on it.
    virtual void OnConnectedEvent(const std::shared_ptr<COrluneTransportObject>& object, bool& startReceiving) = 0;
    // How many more bytes the frame in progress needs after received bytes
    // of it are in buffer; 0 completes the frame.
    virtual std::uint32_t OnReceiveCompletionEvent(std::uint32_t received, std::span<const std::uint8_t> buffer) = 0;
    // The same for a connection that waits for its admission: the engine
    // reads no more of it than admission needs. By default as any other.
    virtual std::uint32_t OnUnadmittedReceiveCompletion(std::uint32_t received, std::span<const std::uint8_t> buffer,
                                                        const std::shared_ptr<COrluneTransportObject>& object) {
        (void)object;
        return OnReceiveCompletionEvent(received, buffer);
    }
    // A complete frame of size bytes at offset 0 of buffer arrived on object.
    virtual void OnReceivedEvent(std::uint32_t size, std::span<const std::uint8_t> buffer,
                                 const std::shared_ptr<COrluneTransportObject>& object) = 0;
    // A queued write of storage on object has completed.
    virtual void OnSentEvent(const std::shared_ptr<COrluneBaseStorage>& storage,
                             const std::shared_ptr<COrluneTransportObject>& object) = 0;
    // The socket of a connection failed; event is a network-error event.
    virtual void OnErrorEvent(const std::shared_ptr<COrluneMessageBase>& event) = 0;

    // The same failure together with the connection it happened on, so that
    // the engine can close and drop a dead connection at once. The transport
    // object calls this one; the default only reports the event.
    virtual void OnConnectionErrorEvent(const std::shared_ptr<COrluneMessageBase>& event,
                                        const std::shared_ptr<COrluneTransportObject>& object) {
        (void)object;
        OnErrorEvent(event);
    }
};
