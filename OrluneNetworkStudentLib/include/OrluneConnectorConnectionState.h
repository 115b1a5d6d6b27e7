#pragma once

#include "OrluneConnectionStateBase.h"

// The classroom connector's connection state, which its controller reads
// from its own threads and the connector changes with atomic steps only.
class COrluneConnectorConnectionState : public COrluneConnectionState {
public:
    orlune::ConnectionState Get() const { return m_eConnectionState.load(); }
    // The state before.
    orlune::ConnectionState Exchange(orlune::ConnectionState state) { return m_eConnectionState.exchange(state); }
    // Sets desired only while the state is expected; false otherwise.
    bool Change(orlune::ConnectionState expected, orlune::ConnectionState desired) {
        return m_eConnectionState.compare_exchange_strong(expected, desired);
    }
};
