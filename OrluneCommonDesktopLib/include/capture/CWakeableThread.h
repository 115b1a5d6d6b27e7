#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace orlune {

// One worker thread that sleeps on a descriptor (an X connection) and that
// its owner can wake to end it. The body runs on the thread, loops while
// IsStopping() is false and sleeps in WaitFor between rounds. Stop raises
// the flag, wakes any WaitFor and joins. Start and Stop are called from one
// thread; the object can be started again after Stop.
class CWakeableThread {
public:
    CWakeableThread() = default;
    ~CWakeableThread();
    CWakeableThread(const CWakeableThread&) = delete;
    CWakeableThread& operator=(const CWakeableThread&) = delete;

    // False when the thread already runs or no wake-up descriptor could be
    // made; the body then never runs.
    bool Start(std::function<void()> body);
    void Stop();

    bool IsRunning() const { return m_thread.joinable(); }
    bool IsStopping() const { return m_bStopping.load(); }

    // On the thread: sleeps until nFd is readable, Stop was called or
    // nTimeoutMs passed (-1: no limit).
    void WaitFor(int nFd, int nTimeoutMs) const;

private:
    std::thread m_thread;
    int m_nWakeFd = -1;
    std::atomic<bool> m_bStopping{false};
};

}  // namespace orlune
