#include "OrluneOnlineDiscoveryService.h"

#include "OrluneGuard.h"
#include "OrluneLogger.h"

bool COrluneOnlineDiscoveryService::Start() {
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool started = ORLUNE_GUARDED(false, [&] {
        if (m_bStarted) {
            orlune::LogDebug("COrluneOnlineDiscoveryService::Start - service already started");
            return true;
        }
        orlune::LogDebug("Start Online Service");
        m_bStarted = true;
        return true;
    });
    if (!started) {
        Close();
    }
    return started;
}

bool COrluneOnlineDiscoveryService::Stop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return ORLUNE_GUARDED(false, [&] {
        if (m_bStarted) {
            orlune::LogDebug("Stop Online Service");
            Close();
        } else {
            orlune::LogDebug("COrluneOnlineDiscoveryService::Stop - service already stopped");
        }
        return true;
    });
}

void COrluneOnlineDiscoveryService::Close() {
    m_bStarted = false;
}
