#include "OrluneWorkerPool.h"

#include <algorithm>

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
    {
        std::lock_guard lock(m_mutex);
        m_bStopping = true;
    }
    m_cvStart.notify_all();
    for (std::thread& thread : m_vecThreads) {
        thread.join();
    }
    m_vecThreads.clear();
}

void COrluneWorkerPool::Run(const std::function<void(unsigned)>& job) {
    {
        std::lock_guard lock(m_mutex);
        m_pJob = &job;
        m_nPending = m_nWorkers;
        m_error = nullptr;
        ++m_nRound;
    }
    m_cvStart.notify_all();
    std::exception_ptr error;
    try {
        job(0);
    } catch (...) {
        error = std::current_exception();
    }
    Finish(error);
    std::unique_lock lock(m_mutex);
    m_cvDone.wait(lock, [this] { return m_nPending == 0; });
    m_pJob = nullptr;
    if (m_error) {
        std::rethrow_exception(std::exchange(m_error, nullptr));
    }
}

void COrluneWorkerPool::Finish(std::exception_ptr error) {
    std::lock_guard lock(m_mutex);
    if (error && !m_error) {
        m_error = error;
    }
    if (--m_nPending == 0) {
        m_cvDone.notify_all();
    }
}

void COrluneWorkerPool::Loop(unsigned index) {
    std::uint64_t seen = 0;
    while (true) {
        const std::function<void(unsigned)>* job = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_cvStart.wait(lock, [&] { return m_bStopping || m_nRound != seen; });
            if (m_bStopping) {
                return;
            }
            seen = m_nRound;
            job = m_pJob;
        }
        std::exception_ptr error;
        try {
            (*job)(index);
        } catch (...) {
            // Handed to the caller of Run, which logs or handles it.
            error = std::current_exception();
        }
        Finish(error);
    }
}
