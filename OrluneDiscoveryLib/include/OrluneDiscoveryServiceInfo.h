#pragma once

#include <memory>
#include <mutex>

class COrluneAppleDiscoveryService;

// The context every DNS-SD callback of one browsing session carries: it names
// the service while the session runs and nothing once the session was
// closed, so a late callback finds no service to report to. A session that
// starts again gets a new context; the old one stays empty for good.
class COrluneDiscoveryServiceInfo {
public:
    void SetInstance(const std::shared_ptr<COrluneAppleDiscoveryService>& spInstance);
    void Release();
    // The live service, or null once released or gone.
    std::shared_ptr<COrluneAppleDiscoveryService> GetInstance() const;

private:
    mutable std::mutex m_mutex;
    std::weak_ptr<COrluneAppleDiscoveryService> m_wpInstance;
};
