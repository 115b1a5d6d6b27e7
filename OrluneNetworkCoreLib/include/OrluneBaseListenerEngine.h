#pragma once

#include <cstdint>
#include <memory>

class COrluneBaseListener;
class IOrluneAcceptorEvents;

// The base of every component that accepts TCP connections. It holds at
// most one listener. While listening, the listener holds the sink (usually
// the component itself) strongly, so the component must call StopListening
// from its own stop operation. One engine is used from one thread at a time.
class COrluneBaseListenerEngine {
public:
    COrluneBaseListenerEngine() = default;
    COrluneBaseListenerEngine(const COrluneBaseListenerEngine&) = delete;
    COrluneBaseListenerEngine& operator=(const COrluneBaseListenerEngine&) = delete;
    // Releases the listener without stopping it.
    virtual ~COrluneBaseListenerEngine();

    // Makes a TCP listener and starts it; false when one is held already or
    // when it does not start. A listener that failed to start is still held
    // until StopListening.
    bool StartListening(const std::shared_ptr<IOrluneAcceptorEvents>& sink, std::uint16_t port, std::uint32_t timeout);
    // Stops and releases the listener: its accepted sockets still open are
    // closed. True when no listener was held.
    bool StopListening();
    bool IsListeningActive() const;

private:
    std::shared_ptr<COrluneBaseListener> m_spListener;
};
