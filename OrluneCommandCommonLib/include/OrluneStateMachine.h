#pragma once

#include <atomic>
#include <cstdint>

#include "OrluneConnectionState.h"

// The running state of a feature (the values of orlune::ClassroomState),
// read and written atomically so that anyone may read it without a lock.
// Setters store unconditionally; the feature decides which moves are legal.
class COrluneStateMachine {
public:
    void SetStarted() { m_nState.store(orlune::eStarted); }
    void SetStarting() { m_nState.store(orlune::eStarting); }
    void SetStopped() { m_nState.store(orlune::eStopped); }
    void SetStopping() { m_nState.store(orlune::eStopping); }
    bool IsStarted() const { return m_nState.load() == orlune::eStarted; }
    bool IsStarting() const { return m_nState.load() == orlune::eStarting; }
    bool IsStopped() const { return m_nState.load() == orlune::eStopped; }
    bool IsStopping() const { return m_nState.load() == orlune::eStopping; }
    std::uint32_t GetState() const { return m_nState.load(); }

private:
    std::atomic<std::uint32_t> m_nState{orlune::eStopped};
};
