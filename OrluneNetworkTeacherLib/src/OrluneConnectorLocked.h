#pragma once

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "OrluneGuard.h"
#include "OrluneTeacherClassConnectorManager.h"

template <class Body>
bool COrluneTeacherClassConnectorManager::Locked(Body&& body) {
    std::vector<std::function<bool()>> stops;
    bool result = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_recursiveMutex);
        ++m_nLockDepth;
        result = ORLUNE_GUARDED(false, std::forward<Body>(body));
        if (--m_nLockDepth == 0) {
            stops.swap(m_vecPendingStops);
        }
    }
    // The engines' queue threads may be waiting for the mutex just released:
    // only now can their stops wait for them.
    for (const auto& stop : stops) {
        result = ORLUNE_GUARDED(false, stop) && result;
    }
    return result;
}
