#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed team of threads that run one job together with the caller, so that
// work repeated many times a second does not start threads each time. The
// threads start with the pool and are joined by its destructor. Run is called
// by one thread at a time.
//
// A round starts and ends on atomic counters, so that its start never makes
// the workers queue for one lock. A thread woken from sleep may take far
// longer to run again than a round lasts (on a virtual machine whose
// processors the host lends out, most of a millisecond), so a caller that
// knows another round follows closely asks the workers to linger for it.
class COrluneWorkerPool {
public:
    // workers >= 1 counts the caller: workers - 1 threads are started.
    explicit COrluneWorkerPool(unsigned workers);
    ~COrluneWorkerPool();
    COrluneWorkerPool(const COrluneWorkerPool&) = delete;
    COrluneWorkerPool& operator=(const COrluneWorkerPool&) = delete;

    unsigned GetWorkers() const { return m_nWorkers; }

    // Runs job(k) for every k in [0, workers) at once, job(0) on the calling
    // thread, and returns when every one has finished. When jobs throw, the
    // first exception is thrown again here, after all have finished. Each
    // worker then looks out for the next round for linger before it sleeps.
    void Run(const std::function<void(unsigned)>& job, std::chrono::microseconds linger = {});

private:
    void Loop(unsigned index);
    void Stop();
    void Finish(std::exception_ptr error);

    const unsigned m_nWorkers;
    // Moves on with every round (and once more at the stop); a worker runs
    // the job of each value it has not seen.
    std::atomic<std::uint32_t> m_nRound{0};
    // The jobs of the round still running, the caller's included.
    std::atomic<std::uint32_t> m_nPending{0};
    std::atomic<bool> m_bStopping{false};
    // Written before the round moves on and read after, so the counter's
    // release and acquire hand them over.
    const std::function<void(unsigned)>* m_pJob = nullptr;
    std::chrono::microseconds m_linger{0};
    std::mutex m_errorMutex;
    std::exception_ptr m_error;
    std::vector<std::thread> m_vecThreads;
};
