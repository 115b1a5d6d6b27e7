#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace orlune {

// A pending call made with COrluneMainQueue::After. Cancel() may be called
// from any thread; once it returns the call will not start (a call already
// running on the main thread finishes).
class COrluneMainQueueTimer {
public:
    void Cancel() { m_bCancelled.store(true); }
    bool IsCancelled() const { return m_bCancelled.load(); }

private:
    std::atomic<bool> m_bCancelled{false};
};

// The application's main queue: the Qt event loop of the thread that made the
// QCoreApplication. Every operation may be called from any thread.
//
// Post queues a call and returns at once. PostSync waits until the call has
// run; it refuses (false, nothing queued) on the main thread itself, which
// would wait for itself, and once shutdown has begun, so that a thread the
// main thread is joining can never block on it. BeginShutdown also releases
// every PostSync waiting at that moment (they return false; their call may
// still run later). After runs a call on the main thread once ms have passed,
// unless it was cancelled first.
class COrluneMainQueue {
public:
    using Call = std::function<void()>;

    // True on the thread of the QCoreApplication; false without one.
    static bool IsMainThread();

    // False (and the call dropped) without a QCoreApplication or after BeginShutdown.
    static bool Post(Call call);
    static bool PostSync(Call call);
    static std::shared_ptr<COrluneMainQueueTimer> After(int ms, Call call);

    static void BeginShutdown();
    static bool IsShuttingDown();
    // Lets tests use the queue again after a shutdown test.
    static void ResetShutdownForTesting();
};

}  // namespace orlune
