#pragma once

// Test helper: kills a process from a thread of its own once a deadline
// passes. A test whose main loop a process may freeze cannot watch that
// process from the loop: the watchdog ends it, so a freeze shows as a late
// answer (and Fired()) instead of a test that hangs.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace orlune::test {

class CKillWatchdog {
public:
    CKillWatchdog(pid_t nPid, std::chrono::milliseconds deadline)
        : m_thread([this, nPid, deadline] {
              std::unique_lock<std::mutex> lock(m_lock);
              if (!m_changed.wait_for(lock, deadline, [this] { return m_bStopped; })) {
                  ::kill(nPid, SIGKILL);
                  m_bFired = true;
              }
          }) {}
    ~CKillWatchdog() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bStopped = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    CKillWatchdog(const CKillWatchdog&) = delete;
    CKillWatchdog& operator=(const CKillWatchdog&) = delete;

    bool Fired() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_bFired;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bStopped = false;
    bool m_bFired = false;
    std::thread m_thread;
};

}  // namespace orlune::test
