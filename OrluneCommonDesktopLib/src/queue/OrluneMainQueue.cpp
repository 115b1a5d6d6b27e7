#include "queue/OrluneMainQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "OrluneGuard.h"
#include "OrluneLogger.h"

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* pAddress);
extern "C" void __tsan_release(void* pAddress);
#endif

namespace orlune {

namespace {

// ThreadSanitizer does not see the locking inside Qt's event queue, so the
// hand-over of a wake-up event is declared to it: what the posting thread
// did happens before the main thread looks at the event.
#if defined(__SANITIZE_THREAD__)
int g_nHandOver = 0;
#endif
void HandOverRelease() {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(&g_nHandOver);
#endif
}
void HandOverAcquire() {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(&g_nHandOver);
#endif
}

std::atomic<bool> g_bShuttingDown{false};

// Waiters of PostSync, woken by a finished call or by the start of shutdown.
std::mutex g_syncLock;
std::condition_variable g_syncChanged;

struct CSyncCall {
    bool bDone = false;
};

// Calls cross to the main thread through this queue, under a std::mutex;
// Qt only carries a plain wake-up event, and one at a time.
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class CMainQueueDispatcher : public QObject {
public:
    bool event(QEvent* pEvent) override;
};

std::mutex g_queueLock;
std::deque<COrluneMainQueue::Call> g_queue;
bool g_bWakePending = false;
std::unique_ptr<CMainQueueDispatcher> g_pDispatcher;
QCoreApplication* g_pDispatcherApp = nullptr;

void RunQueuedCalls() {
    std::deque<COrluneMainQueue::Call> calls;
    {
        std::lock_guard<std::mutex> lock(g_queueLock);
        calls.swap(g_queue);
        g_bWakePending = false;
    }
    for (auto& call : calls) {
        ORLUNE_GUARDED_VOID([&] { call(); });
    }
}

bool CMainQueueDispatcher::event(QEvent* pEvent) {
    HandOverAcquire();
    if (pEvent->type() != kWakeEvent) {
        return QObject::event(pEvent);
    }
    RunQueuedCalls();
    return true;
}

}  // namespace

bool COrluneMainQueue::IsMainThread() {
    QCoreApplication* pApp = QCoreApplication::instance();
    return pApp != nullptr && QThread::currentThread() == pApp->thread();
}

bool COrluneMainQueue::Post(Call call) {
    return ORLUNE_GUARDED(false, [&] {
        QCoreApplication* pApp = QCoreApplication::instance();
        if (pApp == nullptr || g_bShuttingDown.load() || !call) {
            return false;
        }
        QObject* pReceiver = nullptr;
        {
            std::lock_guard<std::mutex> lock(g_queueLock);
            if (!g_pDispatcher || g_pDispatcherApp != pApp) {
                g_pDispatcher = std::make_unique<CMainQueueDispatcher>();
                g_pDispatcher->moveToThread(pApp->thread());
                g_pDispatcherApp = pApp;
            }
            g_queue.push_back(std::move(call));
            if (g_bWakePending) {
                return true;
            }
            g_bWakePending = true;
            pReceiver = g_pDispatcher.get();
        }
        // Qt owns a posted event and deletes it once delivered.
        auto pEvent = std::make_unique<QEvent>(kWakeEvent);
        HandOverRelease();
        QCoreApplication::postEvent(pReceiver, pEvent.release());
        return true;
    });
}

bool COrluneMainQueue::PostSync(Call call) {
    return ORLUNE_GUARDED(false, [&] {
        if (IsMainThread()) {
            LogError("COrluneMainQueue::PostSync - refused on the main thread.");
            return false;
        }
        auto pState = std::make_shared<CSyncCall>();
        const bool bQueued = Post([pState, call = std::move(call)] {
            ORLUNE_GUARDED_VOID([&] { call(); });
            std::lock_guard<std::mutex> lock(g_syncLock);
            pState->bDone = true;
            g_syncChanged.notify_all();
        });
        if (!bQueued) {
            return false;
        }
        std::unique_lock<std::mutex> lock(g_syncLock);
        g_syncChanged.wait(lock, [&] { return pState->bDone || g_bShuttingDown.load(); });
        return pState->bDone;
    });
}

std::shared_ptr<COrluneMainQueueTimer> COrluneMainQueue::After(int ms, Call call) {
    auto pTimer = std::make_shared<COrluneMainQueueTimer>();
    const bool bQueued = Post([pTimer, ms, call = std::move(call)] {
        // Timers belong to the thread that runs them, so it is armed here.
        QTimer::singleShot(ms < 0 ? 0 : ms, QCoreApplication::instance(), [pTimer, call] {
            if (!pTimer->IsCancelled()) {
                ORLUNE_GUARDED_VOID([&] { call(); });
            }
        });
    });
    if (!bQueued) {
        pTimer->Cancel();
    }
    return pTimer;
}

void COrluneMainQueue::BeginShutdown() {
    std::lock_guard<std::mutex> lock(g_syncLock);
    g_bShuttingDown.store(true);
    g_syncChanged.notify_all();
}

bool COrluneMainQueue::IsShuttingDown() {
    return g_bShuttingDown.load();
}

void COrluneMainQueue::ResetShutdownForTesting() {
    std::lock_guard<std::mutex> lock(g_syncLock);
    g_bShuttingDown.store(false);
}

}  // namespace orlune
