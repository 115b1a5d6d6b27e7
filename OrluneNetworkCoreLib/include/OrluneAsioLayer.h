#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "OrluneBaseLayer.h"

// The process-wide I/O service with exactly four worker threads that run
// every socket completion, timer and posted work of the process. The first
// GetInstance starts the workers.
//
// Several components may start the layer; it counts them, and a stop only
// takes the workers down when the last of them has stopped, so that one
// component going away does not end the I/O of everyone else. A stop never
// runs on a worker thread: it would have to join itself.
//
// Every socket and listener of the layer holds it for as long as it lives
// (Hold): a component that never counted itself as a user still has its
// completions run. The last user's stop leaves the workers running while a
// hold is alive, and a hold taken while the service is stopped starts it
// again, as the first socket of the process does.
//
// Stops join the workers without holding the layer's lock: a handler still
// running may be waiting for a thread that itself starts or stops the layer
// (an object whose last reference goes away there), and that thread must
// not wait for the stopper in turn.
class COrluneAsioLayer : public COrluneBaseLayer {
public:
    static constexpr unsigned kWorkerThreadCount = 4;

    static COrluneAsioLayer& GetInstance();

    COrluneAsioLayer(const COrluneAsioLayer&) = delete;
    COrluneAsioLayer& operator=(const COrluneAsioLayer&) = delete;
    ~COrluneAsioLayer() override;

    boost::asio::io_context& GetIOService();

    // Counts a user; when the service is stopped, restarts it with four new
    // workers. On a worker thread the user is only counted.
    bool StartProcessing() override;
    // Releases a user; when none is left, stops the service and joins the
    // workers. A stop that finds the service already stopping by another
    // caller returns at once. On a worker thread the user is released but
    // the stop is refused (false).
    bool StopProcessing() override;
    // Keeps the service running until the returned object goes; starts it
    // when it is stopped (on a worker thread it is running already).
    std::shared_ptr<void> Hold();
    // True on one of the service's worker threads: work posted from there
    // may be queued behind the caller itself, so the caller must not wait
    // for it.
    static bool IsWorkerThread();

private:
    using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

    COrluneAsioLayer();

    void StartIOWorkerThreads();
    // Stops the service and hands its workers to the caller to join once the
    // lock is released; empty when the service was stopped already. Called
    // with m_lock held.
    std::vector<std::thread> TakeWorkersForStop();
    static void JoinWorkers(std::vector<std::thread>& vecWorkers);
    // The number of users left after releasing one; never below 0.
    unsigned ReleaseUser();
    static void WorkerThreadMain(boost::asio::io_context& ioService);

    // Serialises start and stop. Worker threads never take it.
    std::mutex m_lock;
    // True while a stop joins the workers it took; a start waits for it, as
    // the service cannot restart while old workers are still running it.
    bool m_bJoining = false;
    std::condition_variable m_cvJoined;
    boost::asio::io_context m_ioService;
    std::shared_ptr<WorkGuard> m_spWork;
    std::vector<std::thread> m_vecThreads;
    std::atomic<unsigned> m_nUsers{0};
};
