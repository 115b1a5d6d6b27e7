#include "OrluneWorkerPool.h"

#include <algorithm>
#include <chrono>

namespace {

// How long the caller looks for the end of a round before it sleeps: the
// workers' last jobs end close together, and a sleeping caller wakes late.
constexpr std::chrono::microseconds kCallerWatch{1000};

// How long a lingering worker waits at most for the end of the round it
// finished its part of.
constexpr std::chrono::microseconds kRoundEndWatch{2000};

// Returns the counter's value once it differs from old (acquire), looking
// for watch before it sleeps. Looking yields the processor rather than
// pausing in a loop: a virtual machine's host may take a pausing processor
// away, which is the very delay the looking avoids.
template <class Value>
Value AwaitChange(const std::atomic<Value>& counter, Value old, std::chrono::microseconds watch) {
    if (watch.count() > 0) {
        const auto until = std::chrono::steady_clock::now() + watch;
        do {
            const Value now = counter.load(std::memory_order_acquire);
            if (now != old) {
                return now;
            }
            std::this_thread::yield();
        } while (std::chrono::steady_clock::now() < until);
    }
    for (Value now = counter.load(std::memory_order_acquire);; now = counter.load(std::memory_order_acquire)) {
        if (now != old) {
            return now;
        }
        counter.wait(old, std::memory_order_acquire);
    }
}

}  // namespace

COrluneWorkerPool::COrluneWorkerPool(unsigned workers) : m_nWorkers(std::max(workers, 1u)) {
    m_vecThreads.reserve(m_nWorkers - 1);
    try {
        for (unsigned index = 1; index < m_nWorkers; ++index) {
            m_vecThreads.emplace_back(&COrluneWorkerPool::Loop, this, index);
        }
    } catch (...) {
        // The threads already started must end before the pool goes.
        Stop();
        throw;
    }
}

COrluneWorkerPool::~COrluneWorkerPool() {
    Stop();
}

void COrluneWorkerPool::Stop() {
    m_bStopping.store(true, std::memory_order_relaxed);
    m_nRound.fetch_add(1, std::memory_order_release);
    m_nRound.notify_all();
    for (std::thread& thread : m_vecThreads) {
        thread.join();
    }
    m_vecThreads.clear();
}

void COrluneWorkerPool::Run(const std::function<void(unsigned)>& job, std::chrono::microseconds linger) {
    m_pJob = &job;
    m_nLingerMicros.store(linger.count(), std::memory_order_relaxed);
    m_error = nullptr;
    const std::uint32_t round = m_nRound.load(std::memory_order_relaxed) + 1;
    // The caller is inside its round from the start.
    m_nGate.store((std::uint64_t{round} << 32) | 1u, std::memory_order_relaxed);
    m_nRound.store(round, std::memory_order_release);
    if (m_nWorkers > 1) {
        m_nRound.notify_all();
    }
    std::exception_ptr error;
    try {
        job(0);
    } catch (...) {
        error = std::current_exception();
    }
    // The caller's part ends once nothing is left to take: a worker that
    // comes now would find nothing, so none may come in.
    m_nGate.fetch_or(kClosed, std::memory_order_relaxed);
    Leave(error);
    for (std::uint64_t gate = m_nGate.load(std::memory_order_acquire); (gate & kInside) != 0;) {
        gate = AwaitChange(m_nGate, gate, kCallerWatch);
    }
    m_pJob = nullptr;
    if (m_error) {
        std::rethrow_exception(std::exchange(m_error, nullptr));
    }
}

bool COrluneWorkerPool::Enter(std::uint32_t round) {
    std::uint64_t gate = m_nGate.load(std::memory_order_relaxed);
    do {
        if ((gate >> 32) != round || (gate & kClosed) != 0) {
            return false;
        }
    } while (!m_nGate.compare_exchange_weak(gate, gate + 1, std::memory_order_relaxed));
    return true;
}

void COrluneWorkerPool::Leave(std::exception_ptr error) {
    if (error) {
        std::lock_guard lock(m_errorMutex);
        if (!m_error) {
            m_error = error;
        }
    }
    // The release orders this job's writes before the caller's return.
    const std::uint64_t gate = m_nGate.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if ((gate & kClosed) != 0 && (gate & kInside) == 0) {
        m_nGate.notify_all();
    }
}

bool COrluneWorkerPool::IsOver(std::uint32_t round) const {
    const std::uint64_t gate = m_nGate.load(std::memory_order_relaxed);
    return (gate >> 32) != round || ((gate & kClosed) != 0 && (gate & kInside) == 0);
}

void COrluneWorkerPool::Loop(unsigned index) {
    std::uint32_t seen = 0;
    std::chrono::microseconds linger{0};
    while (true) {
        seen = AwaitChange(m_nRound, seen, linger);
        if (m_bStopping.load(std::memory_order_relaxed)) {
            return;
        }
        // This round's wish, or the next one's when the caller has moved
        // on: either tells whether another round follows closely.
        linger = std::chrono::microseconds(m_nLingerMicros.load(std::memory_order_relaxed));
        if (!Enter(seen)) {
            // Woken too late: the caller has taken what was left.
            continue;
        }
        std::exception_ptr error;
        try {
            (*m_pJob)(index);
        } catch (...) {
            // Handed to the caller of Run, which logs or handles it.
            error = std::current_exception();
        }
        Leave(error);
        if (linger.count() > 0) {
            // The next round cannot start before this one's last worker is
            // done: the looking out for it starts there.
            const auto until = std::chrono::steady_clock::now() + kRoundEndWatch;
            while (!IsOver(seen) && std::chrono::steady_clock::now() < until) {
                std::this_thread::yield();
            }
        }
    }
}
