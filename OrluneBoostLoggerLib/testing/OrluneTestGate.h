#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Holds a thread that reaches it until the test opens it, so that a test can
// keep a component's worker inside a call while it checks what the component
// does meanwhile. Every wait has a watchdog: a test that fails before it
// opens the gate does not hang.
class COrluneTestGate {
public:
    explicit COrluneTestGate(std::chrono::seconds watchdog = std::chrono::seconds(60)) : m_watchdog(watchdog) {}

    // Marks the gate reached and waits until it is open.
    void Pass() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_bReached = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, m_watchdog, [this] { return m_bOpen; });
    }
    // True once a thread has reached the gate.
    bool WaitReached() {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, m_watchdog, [this] { return m_bReached; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bOpen = true;
        m_changed.notify_all();
    }

private:
    const std::chrono::seconds m_watchdog;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bReached = false;
    bool m_bOpen = false;
};
