#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Tells the tracker that its hit sender is gone. The sender and the tracker
// share it, so it outlives whichever of the two ends last: a tracker that
// stopped waiting leaves nothing dangling behind for a late request.
class CAppTrackerDoneSignal {
public:
    // Marks the sender gone and wakes every waiter.
    void Signal();
    // True once Signal ran; false when the time ran out first.
    bool WaitFor(std::chrono::milliseconds timeout);
    bool IsDone() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cvDone;
    bool m_bDone = false;
};
