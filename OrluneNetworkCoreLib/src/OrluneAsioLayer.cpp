#include "OrluneAsioLayer.h"

#include "OrluneGuard.h"
#include "OrluneLogger.h"

namespace {

// Set on the layer's worker threads for their whole life.
thread_local bool t_bIOWorkerThread = false;

// The holds alive; outside the layer, so that a socket let go of after the
// layer at process exit still finds it.
std::atomic<unsigned> g_nHolds{0};

}  // namespace

COrluneAsioLayer& COrluneAsioLayer::GetInstance() {
    static COrluneAsioLayer instance;
    return instance;
}

COrluneAsioLayer::COrluneAsioLayer() {
    // The logger must outlive the layer, whose shutdown at process exit may
    // still log: making it first destroys it last.
    GetOrluneLogger();
    std::lock_guard<std::mutex> lock(m_lock);
    StartIOWorkerThreads();
}

COrluneAsioLayer::~COrluneAsioLayer() {
    ORLUNE_GUARDED_VOID([&] {
        std::vector<std::thread> vecWorkers;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            vecWorkers = TakeWorkersForStop();
        }
        JoinWorkers(vecWorkers);
    });
}

boost::asio::io_context& COrluneAsioLayer::GetIOService() {
    return m_ioService;
}

bool COrluneAsioLayer::StartProcessing() {
    return ORLUNE_GUARDED(false, [&] {
        if (IsWorkerThread()) {
            // The service is running this very thread; a restart from here
            // is impossible and not needed.
            m_nUsers.fetch_add(1);
            return true;
        }
        std::unique_lock<std::mutex> lock(m_lock);
        m_nUsers.fetch_add(1);
        m_cvJoined.wait(lock, [&] { return !m_bJoining; });
        if (m_ioService.stopped()) {
            m_ioService.restart();
            StartIOWorkerThreads();
        }
        return true;
    });
}

std::shared_ptr<void> COrluneAsioLayer::Hold() {
    g_nHolds.fetch_add(1);
    std::shared_ptr<void> hold(nullptr, [](void*) { g_nHolds.fetch_sub(1); });
    if (!IsWorkerThread()) {
        ORLUNE_GUARDED_VOID([&] {
            std::unique_lock<std::mutex> lock(m_lock);
            m_cvJoined.wait(lock, [&] { return !m_bJoining; });
            if (m_ioService.stopped()) {
                m_ioService.restart();
                StartIOWorkerThreads();
            }
        });
    }
    return hold;
}

bool COrluneAsioLayer::StopProcessing() {
    return ORLUNE_GUARDED(false, [&] {
        if (IsWorkerThread()) {
            ReleaseUser();
            orlune::LogError("COrluneAsioLayer::StopProcessing - refused on an I/O worker thread.");
            return false;
        }
        std::vector<std::thread> vecWorkers;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            const unsigned remaining = ReleaseUser();
            if (remaining > 0) {
                orlune::LogInfo("COrluneAsioLayer::StopProcessing - still in use by " + std::to_string(remaining) +
                                " component(s), the I/O workers keep running.");
                return true;
            }
            if (const unsigned holds = g_nHolds.load(); holds > 0) {
                orlune::LogInfo("COrluneAsioLayer::StopProcessing - " + std::to_string(holds) +
                                " socket(s) or listener(s) still alive, the I/O workers keep running.");
                return true;
            }
            vecWorkers = TakeWorkersForStop();
            if (vecWorkers.empty()) {
                return true;
            }
            m_bJoining = true;
        }
        JoinWorkers(vecWorkers);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bJoining = false;
        }
        m_cvJoined.notify_all();
        return true;
    });
}

void COrluneAsioLayer::StartIOWorkerThreads() {
    ORLUNE_GUARDED_VOID([&] {
        m_spWork = std::make_shared<WorkGuard>(boost::asio::make_work_guard(m_ioService));
        for (unsigned i = 0; i < kWorkerThreadCount; ++i) {
            m_vecThreads.emplace_back(&COrluneAsioLayer::WorkerThreadMain, std::ref(m_ioService));
        }
    });
}

std::vector<std::thread> COrluneAsioLayer::TakeWorkersForStop() {
    std::vector<std::thread> vecWorkers;
    if (m_ioService.stopped()) {
        return vecWorkers;
    }
    m_spWork.reset();
    m_ioService.stop();
    vecWorkers.swap(m_vecThreads);
    return vecWorkers;
}

void COrluneAsioLayer::JoinWorkers(std::vector<std::thread>& vecWorkers) {
    const auto self = std::this_thread::get_id();
    for (auto& thread : vecWorkers) {
        if (!thread.joinable()) {
            continue;
        }
        if (thread.get_id() == self) {
            // Only reachable from the destructor at process exit when exit()
            // was called from a handler: the thread cannot wait for itself.
            thread.detach();
        } else {
            // A failed join is logged; the stop still ends, so that a start
            // waiting for it is not left waiting.
            ORLUNE_GUARDED_VOID([&] { thread.join(); });
            if (thread.joinable()) {
                thread.detach();
            }
        }
    }
    vecWorkers.clear();
}

unsigned COrluneAsioLayer::ReleaseUser() {
    unsigned users = m_nUsers.load();
    while (users > 0 && !m_nUsers.compare_exchange_weak(users, users - 1)) {
    }
    return users > 0 ? users - 1 : 0;
}

bool COrluneAsioLayer::IsWorkerThread() {
    return t_bIOWorkerThread;
}

void COrluneAsioLayer::WorkerThreadMain(boost::asio::io_context& ioService) {
    t_bIOWorkerThread = true;
    // A handler that lets an exception escape is logged and the thread
    // keeps serving: the other handlers of the process must not be lost with it.
    bool stopped = false;
    while (!stopped) {
        stopped = ORLUNE_GUARDED(false, [&] {
            boost::system::error_code error;
            ioService.run(error);
            if (error) {
                orlune::LogError("COrluneAsioLayer::WorkerThreadMain - ioService.run failed with: " + error.message());
            }
            return true;
        });
    }
}
