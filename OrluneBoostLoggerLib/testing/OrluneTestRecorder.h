#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

// The lock and wake-up behind a test sink that records what other threads
// report while the test waits for it. Actions a test installs are run on a
// copy taken under the lock and without holding it, so that they may call
// back into whatever is reporting.
class COrluneTestRecorder {
public:
    // Replaces what slot holds.
    template <class T>
    void Set(T& slot, T value) {
        std::lock_guard<std::mutex> lock(m_lock);
        slot = std::move(value);
    }

    // A copy of what slot holds.
    template <class T>
    T Get(const T& slot) const {
        std::lock_guard<std::mutex> lock(m_lock);
        return slot;
    }

    // Runs the action slot holds, if any, without the lock.
    template <class Action, class... Args>
    void Run(const Action& slot, Args&&... args) const {
        const Action action = Get(slot);
        if (action) {
            action(std::forward<Args>(args)...);
        }
    }

    // Changes the record under the lock and wakes every waiter.
    template <class Change>
    void Record(Change&& change) {
        std::lock_guard<std::mutex> lock(m_lock);
        std::forward<Change>(change)();
        m_changed.notify_all();
    }

    // What access() gives, run under the lock; waiters are not woken.
    template <class Access>
    auto Locked(Access&& access) const {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::forward<Access>(access)();
    }

    // Waits until holds() is true, evaluated under the lock; false when the
    // time ran out first.
    template <class Predicate>
    bool WaitFor(Predicate&& holds, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, timeout, std::forward<Predicate>(holds));
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
};
