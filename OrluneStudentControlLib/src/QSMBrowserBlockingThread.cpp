#include "QSMBrowserBlockingThread.h"

#include "OrluneGuard.h"
#include "OrluneStudentControlLimits.h"
#include "logging/OrluneSystemLog.h"
#include "QSMCheckBrowserWindows.h"
#include "X11Connection.h"

namespace orlune {

QSMBrowserBlockingThread::~QSMBrowserBlockingThread() {
    stopBlockingThread();
}

bool QSMBrowserBlockingThread::startBlockingThread(Sink sink) {
    return ORLUNE_GUARDED(false, [&] {
        if (m_thread.joinable()) {
            return false;
        }
        auto pConnection = std::make_unique<Platform::X11Connection>("");
        if (!pConnection->IsOpen()) {
            WriteSystemLog("The web lock could not open the X display");
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bStopping = false;
        }
        m_thread = std::thread([this, pConnection = std::move(pConnection), sink = std::move(sink)]() mutable {
            Run(std::move(pConnection), std::move(sink));
        });
        return true;
    });
}

void QSMBrowserBlockingThread::stopBlockingThread() {
    ORLUNE_GUARDED_VOID([&] {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bStopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    });
}

bool QSMBrowserBlockingThread::WaitForScans(std::uint64_t count, std::chrono::milliseconds watchdog) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_wake.wait_for(lock, watchdog, [&] { return m_nScans.load() >= count; });
}

void QSMBrowserBlockingThread::Run(std::unique_ptr<Platform::X11Connection> pConnection, Sink sink) {
    ORLUNE_GUARDED_VOID([&] {
        CX11BrowserWindowScanner scanner(*pConnection, &QSMCheckBrowserWindows::findBrowser);
        bool bLastHadWindows = true;
        auto next = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(m_lock);
        while (!m_bStopping) {
            lock.unlock();
            BrowserWindowScan scan;
            const bool bScanned = scanner.Scan(scan);
            const std::uint64_t scanNumber = m_nScans.load() + 1;
            if (bScanned && (!scan.windows.empty() || bLastHadWindows) && sink) {
                bLastHadWindows = !scan.windows.empty();
                sink(std::move(scan), scanNumber);
            }
            lock.lock();
            m_nScans.store(scanNumber);
            m_wake.notify_all();
            next += orlune::limits::kBrowserScanPeriod;
            const auto now = std::chrono::steady_clock::now();
            if (next < now) {
                // Scans that ran late are not made up for.
                next = now;
            }
            m_wake.wait_until(lock, next, [&] { return m_bStopping; });
        }
    });
}

}  // namespace orlune
