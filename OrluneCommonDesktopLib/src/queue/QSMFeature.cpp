#include "queue/QSMFeature.h"

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "queue/OrluneMainQueue.h"
#include "logging/OrluneSystemLog.h"

namespace orlune {

void QSMFeature::init() {
    m_nState.store(0);
    initDefaultSettings();
}

void QSMFeature::start() {
    ORLUNE_GUARDED_VOID([&] {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_nState.load() != 0) {
            return;
        }
        m_nState.store(1);
        if (needsToRunOnMainThread() && !COrluneMainQueue::IsMainThread()) {
            queueStep(true, 0);
            return;
        }
        doStart();
    });
}

void QSMFeature::stop() {
    ORLUNE_GUARDED_VOID([&] {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        const int nState = m_nState.load();
        if (nState == 0 || nState == 3) {
            return;
        }
        m_nState.store(3);
        if (!COrluneMainQueue::IsMainThread()) {
            queueStep(false, nState);
            return;
        }
        doStop();
    });
}

void QSMFeature::toggle() {
    ORLUNE_GUARDED_VOID([&] {
        // The lock is recursive, so start and stop take it again inside.
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        const int nState = m_nState.load();
        if (nState == 1 || nState == 2) {
            stop();
        } else {
            start();
        }
    });
}

void QSMFeature::recordMessage(const std::string& text) {
    WriteSystemLog(text);
}

void QSMFeature::queueStep(bool bStart, int nFallbackState) {
    std::shared_ptr<QSMFeature> pSelf = shared_from_this();
    const bool bQueued = COrluneMainQueue::Post([pSelf, bStart] {
        std::lock_guard<std::recursive_mutex> lock(pSelf->m_lock);
        if (bStart) {
            // A stop on the main thread runs at once and may have ended this
            // start before it came to run (and a new start may have run
            // since): with no stop queued behind it, what it would set up
            // now would stay for good.
            const int nState = pSelf->m_nState.load();
            if (nState == 1 || nState == 3) {
                pSelf->doStart();
            }
        } else {
            pSelf->doStop();
        }
    });
    if (!bQueued) {
        // Without a main queue the step would never run and the feature
        // would stay in a passing state for good.
        m_nState.store(nFallbackState);
        LogError(bStart ? "QSMFeature::start - the main queue took nothing; the feature stays stopped."
                        : "QSMFeature::stop - the main queue took nothing; the feature keeps its state.");
    }
}

}  // namespace orlune
