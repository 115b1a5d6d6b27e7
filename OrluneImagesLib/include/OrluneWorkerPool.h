#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed team of threads that share a job with the caller, so that work
// repeated many times a second does not start threads each time. The
// threads start with the pool and are joined by its destructor. Run is called
// by one thread at a time.
//
// A thread woken from sleep may take far longer to run again than a round
// lasts (on a virtual machine whose processors the host lends out, several
// milliseconds), so a round does not wait for its workers to come: it is
// open while the caller's own part runs, each worker that comes meanwhile
// takes part, and one that comes later leaves that round alone. A job must
// therefore share its work out to whoever comes (a counter of parts taken,
// say), the caller's part taking whatever the others have not. Rounds start
// and end on atomic counters, so that their start never makes the workers
// queue for one lock, and a caller that knows another round follows closely
// asks the workers to linger for it.
class COrluneWorkerPool {
public:
    // workers >= 1 counts the caller: workers - 1 threads are started.
    explicit COrluneWorkerPool(unsigned workers);
    ~COrluneWorkerPool();
    COrluneWorkerPool(const COrluneWorkerPool&) = delete;
    COrluneWorkerPool& operator=(const COrluneWorkerPool&) = delete;

    unsigned GetWorkers() const { return m_nWorkers; }

    // Runs job(0) on the calling thread and job(k), k in [1, workers), on
    // each worker that comes before job(0) has returned, then returns once
    // every job that started has finished. When jobs throw, the first
    // exception is thrown again here, after all have finished. Each worker
    // then looks out for the next round for linger before it sleeps.
    void Run(const std::function<void(unsigned)>& job, std::chrono::microseconds linger = {});

private:
    // The gate of a round: the round's number in the upper half, whether it
    // is closed to newcomers, and how many threads are inside it.
    static constexpr std::uint64_t kClosed = std::uint64_t{1} << 31;
    static constexpr std::uint64_t kInside = kClosed - 1;

    void Loop(unsigned index);
    void Stop();
    // Takes the worker into the round when the round is still open.
    bool Enter(std::uint32_t round);
    void Leave(std::exception_ptr error);
    // True once the round is closed and every thread in it has left, or
    // another round has started.
    bool IsOver(std::uint32_t round) const;

    const unsigned m_nWorkers;
    // Moves on with every round (and once more at the stop); a worker
    // looks for a round it has not seen.
    std::atomic<std::uint32_t> m_nRound{0};
    std::atomic<std::uint64_t> m_nGate{0};
    std::atomic<bool> m_bStopping{false};
    // Written before the round moves on and read after, so the counter's
    // release and acquire hand it over; the gate keeps the caller from
    // returning while a worker may still read it.
    const std::function<void(unsigned)>* m_pJob = nullptr;
    // Read by a worker that comes too late as well, while the caller may
    // set the next round's.
    std::atomic<std::int64_t> m_nLingerMicros{0};
    std::mutex m_errorMutex;
    std::exception_ptr m_error;
    std::vector<std::thread> m_vecThreads;
};
