#include "OrluneAppTrackerDoneSignal.h"

void CAppTrackerDoneSignal::Signal() {
    // Set and notified under the lock, so a waiter that has just tested the
    // flag cannot miss the wake-up.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bDone = true;
    m_cvDone.notify_all();
}

bool CAppTrackerDoneSignal::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cvDone.wait_for(lock, timeout, [this] { return m_bDone; });
}

bool CAppTrackerDoneSignal::IsDone() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bDone;
}
