#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace orlune {

// The base of every object that acts on this computer for a classroom
// command. It keeps one state and makes start and stop safe from any thread,
// while the real work (doStart, doStop) runs on the main queue.
//
// States: 0 stopped, 1 starting, 2 running, 3 stopping. start is taken only
// in state 0 and stop only in states 1 and 2; everything else is ignored.
// doStart runs at once when the caller is on the main thread (or the
// subclass does not need it), else it is queued on the main queue; doStop
// always runs on the main thread. A queued doStart is dropped when a stop
// ran on the main thread before it (and so is not queued behind it). A
// subclass calls markRunning once it runs and markStopped once it has
// stopped (the base doStart and doStop do just that).
//
// start, stop and toggle serialise on the object's own recursive lock, which
// doStart and doStop hold while they run, so they may call start or stop on
// the same object but must not wait for another thread that does. getState
// reads without the lock. Subclasses are made with Create<T>(), which calls
// initDefaultSettings once, and keep one instance per process.
class QSMFeature : public std::enable_shared_from_this<QSMFeature> {
public:
    virtual ~QSMFeature() = default;
    QSMFeature(const QSMFeature&) = delete;
    QSMFeature& operator=(const QSMFeature&) = delete;

    template <class T, class... Args>
    static std::shared_ptr<T> Create(Args&&... args) {
        auto pFeature = std::make_shared<T>(std::forward<Args>(args)...);
        pFeature->init();
        return pFeature;
    }

    void start();
    void stop();
    void toggle();
    int getState() const { return m_nState.load(); }

    // The text goes to the system log unchanged (UTF-8).
    static void recordMessage(const std::string& text);

protected:
    QSMFeature() = default;

    virtual void initDefaultSettings() {}
    virtual bool needsToRunOnMainThread() const { return true; }
    virtual void doStart() { markRunning(); }
    virtual void doStop() { markStopped(); }

    // 1 -> 2 only: a stop that came while doStart was queued has already set
    // 3 and queued doStop, which must find the feature still stopping.
    void markRunning() {
        int nExpected = 1;
        m_nState.compare_exchange_strong(nExpected, 2);
    }
    void markStopped() { m_nState.store(0); }

private:
    void init();
    // Queues doStart or doStop on the main queue; falls back to nFallbackState
    // (and a log line) when the main queue takes nothing.
    void queueStep(bool bStart, int nFallbackState);

    mutable std::recursive_mutex m_lock;
    std::atomic<int> m_nState{0};
};

}  // namespace orlune
