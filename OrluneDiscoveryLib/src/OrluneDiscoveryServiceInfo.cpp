#include "OrluneDiscoveryServiceInfo.h"

void COrluneDiscoveryServiceInfo::SetInstance(const std::shared_ptr<COrluneAppleDiscoveryService>& spInstance) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wpInstance = spInstance;
}

void COrluneDiscoveryServiceInfo::Release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wpInstance.reset();
}

std::shared_ptr<COrluneAppleDiscoveryService> COrluneDiscoveryServiceInfo::GetInstance() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wpInstance.lock();
}
