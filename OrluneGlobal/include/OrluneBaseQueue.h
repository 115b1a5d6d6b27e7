#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// A first-in first-out queue of shared messages drained by one worker thread
// of its own into a handler. Producers on any thread only append under a
// short lock; all real work happens on the worker, one message at a time.
//
// The worker runs on a state block it shares with the queue, so the queue
// object may even be destroyed from inside its own handler: the worker is
// then detached, finds the queue stopped and ends without touching the
// destroyed object.
template <typename T>
class COrluneBaseQueue {
public:
    using MessagePtr = std::shared_ptr<T>;
    using Handler = std::function<void(const MessagePtr&)>;

    explicit COrluneBaseQueue(Handler handler) : m_spState(std::make_shared<State>(std::move(handler))) {}

    virtual ~COrluneBaseQueue() {
        StopState(*m_spState);
        std::lock_guard<std::mutex> threadLock(m_threadMutex);
        if (m_thread.joinable()) {
            if (m_thread.get_id() == std::this_thread::get_id()) {
                m_thread.detach();
            } else {
                m_thread.join();
            }
        }
    }

    COrluneBaseQueue(const COrluneBaseQueue&) = delete;
    COrluneBaseQueue& operator=(const COrluneBaseQueue&) = delete;

    // Starts the worker unless one exists. A worker stopped without joining
    // still counts as existing until it has been joined.
    void Start() {
        std::lock_guard<std::mutex> threadLock(m_threadMutex);
        if (m_thread.joinable()) {
            return;
        }
        State& state = *m_spState;
        std::lock_guard<std::mutex> lock(state.m_mutex);
        state.m_bStopped.store(false);
        m_thread = std::thread([spState = m_spState] { ProcessQueue(spState); });
        state.m_bStartPending = false;
        state.m_startCondition.notify_one();
    }

    // False once the queue is stopped; the message is then not kept.
    bool AddMessage(const MessagePtr& message) {
        // The wake-up below comes after the unlock, when the worker may
        // already have run a handler that destroyed this queue and ended:
        // the state it notifies is kept alive here until then.
        const std::shared_ptr<State> spState = m_spState;
        State& state = *spState;
        if (state.m_bStopped.load()) {
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(state.m_mutex);
            if (state.m_bStopped.load()) {
                return false;
            }
            state.m_messages.push_back(message);
        }
        // Woken after the unlock, the worker finds the mutex free instead of
        // going back to sleep on it at once (a second hand-off per message).
        // A worker not yet waiting sees the message before it would wait.
        state.m_messageCondition.notify_one();
        return true;
    }

    // The worker's blocking take: the oldest message, or false once the
    // queue is stopped and empty.
    bool GetMessage(MessagePtr& message) { return TakeMessage(*m_spState, message); }

    // Drops every waiting message and ends the worker after the handler call
    // in progress. With join, waits for the worker, except on the worker
    // itself, which cannot wait for its own end.
    void Stop(bool join) {
        if (!StopState(*m_spState)) {
            return;
        }
        if (join) {
            JoinWorker();
        }
    }

    bool IsStopped() const { return m_spState->m_bStopped.load(); }

protected:
    // Waits for a worker that was stopped without joining; refused on the
    // worker itself.
    void JoinWorker() {
        std::lock_guard<std::mutex> threadLock(m_threadMutex);
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
            m_thread.join();
        }
    }

private:
    struct State {
        explicit State(Handler handler) : m_handler(std::move(handler)) {}
        std::mutex m_mutex;
        std::atomic<bool> m_bStopped{false};
        std::deque<MessagePtr> m_messages;
        std::condition_variable m_messageCondition;
        bool m_bStartPending = true;
        std::condition_variable m_startCondition;
        const Handler m_handler;
    };

    // True when this call stopped the queue, false when it was stopped already.
    static bool StopState(State& state) {
        if (state.m_bStopped.load()) {
            return false;
        }
        std::deque<MessagePtr> dropped;
        {
            std::lock_guard<std::mutex> lock(state.m_mutex);
            if (state.m_bStopped.load()) {
                return false;
            }
            dropped.swap(state.m_messages);
            state.m_bStopped.store(true);
            state.m_messageCondition.notify_one();
        }
        // Messages are released outside the lock: their destructors may do
        // anything, including adding to this queue.
        return true;
    }

    static bool TakeMessage(State& state, MessagePtr& message) {
        std::unique_lock<std::mutex> lock(state.m_mutex);
        state.m_messageCondition.wait(lock, [&state] { return !state.m_messages.empty() || state.m_bStopped.load(); });
        if (state.m_messages.empty()) {
            return false;
        }
        message = std::move(state.m_messages.front());
        state.m_messages.pop_front();
        return true;
    }

    static void ProcessQueue(const std::shared_ptr<State>& spState) {
        State& state = *spState;
        {
            std::unique_lock<std::mutex> lock(state.m_mutex);
            state.m_startCondition.wait(lock, [&state] { return !state.m_bStartPending; });
        }
        while (!state.m_bStopped.load()) {
            MessagePtr message;
            if (TakeMessage(state, message) && state.m_handler) {
                if (state.m_bStopped.load()) {
                    break;
                }
                state.m_handler(message);
            }
        }
    }

    std::shared_ptr<State> m_spState;
    std::mutex m_threadMutex;  // guards m_thread
    std::thread m_thread;
};
