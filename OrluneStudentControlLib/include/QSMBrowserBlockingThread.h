#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "CX11BrowserWindowScanner.h"

namespace orlune {

// The thread that looks for browser windows every
// orlune::limits::kBrowserScanPeriod. It only reads the window list (on an X
// connection of its own) and hands each scan to the sink, on its own thread;
// a scan that finds no browser window after one that found none is not
// handed on. stopBlockingThread wakes the thread and
// joins it: once it returns, the sink is not called again. Start and stop
// are called from one thread; one object serves one start.
class QSMBrowserBlockingThread {
public:
    using Sink = std::function<void(BrowserWindowScan&& scan, std::uint64_t scanNumber)>;

    QSMBrowserBlockingThread() = default;
    ~QSMBrowserBlockingThread();
    QSMBrowserBlockingThread(const QSMBrowserBlockingThread&) = delete;
    QSMBrowserBlockingThread& operator=(const QSMBrowserBlockingThread&) = delete;

    // False, with a system log line, without an X display ($DISPLAY).
    bool startBlockingThread(Sink sink);
    void stopBlockingThread();

    // Scans done so far, numbered from 1.
    std::uint64_t GetScanCount() const { return m_nScans.load(); }
    // Waits until count scans are done; false when the watchdog ran out.
    bool WaitForScans(std::uint64_t count, std::chrono::milliseconds watchdog);

private:
    void Run(std::unique_ptr<Platform::X11Connection> pConnection, Sink sink);

    std::thread m_thread;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_bStopping = false;
    std::atomic<std::uint64_t> m_nScans{0};
};

}  // namespace orlune
