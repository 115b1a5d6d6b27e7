#pragma once

#include <atomic>
#include <string>

#include "OrluneConnectionState.h"

// The running state of a transport engine (or a connector), shared by its
// caller's thread, its queue thread, its pacing thread and the network
// threads without a lock. Derived classes read it with load() and change it
// with exchange(); there is deliberately no setter.
class COrluneConnectionState {
public:
    COrluneConnectionState() = default;
    virtual ~COrluneConnectionState() = default;

    COrluneConnectionState(const COrluneConnectionState&) = delete;
    COrluneConnectionState& operator=(const COrluneConnectionState&) = delete;

    // "Connected", "Connecting", "Disconnected", "Disconnecting", or
    // "Unknown" for any other value; used in log texts.
    std::string to_string() const;
    // The same text for any state value.
    static std::string NameOf(orlune::ConnectionState eState);

protected:
    std::atomic<orlune::ConnectionState> m_eConnectionState{orlune::eDisconnected};
};
