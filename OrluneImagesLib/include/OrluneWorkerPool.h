#pragma once

#include <condition_variable>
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
    // first exception is thrown again here, after all have finished.
    void Run(const std::function<void(unsigned)>& job);

private:
    void Loop(unsigned index);
    void Stop();
    void Finish(std::exception_ptr error);

    const unsigned m_nWorkers;
    std::mutex m_mutex;
    std::condition_variable m_cvStart;
    std::condition_variable m_cvDone;
    const std::function<void(unsigned)>* m_pJob = nullptr;
    std::uint64_t m_nRound = 0;
    unsigned m_nPending = 0;
    bool m_bStopping = false;
    std::exception_ptr m_error;
    std::vector<std::thread> m_vecThreads;
};
