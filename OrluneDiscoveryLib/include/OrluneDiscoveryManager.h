#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include "IOrluneDiscoveryManager.h"
#include "OrluneAppleDiscoveryService.h"

// Starts and stops the network browser's discovery services, at most one per
// kind: 0 service browsing over DNS-SD (through the backend the factory makes,
// Avahi unless told otherwise), 1 online and 2 unit test (both silent).
//
// One mutex, held for the whole of StartService and StopService including
// the service's own Start or Stop; lock order: manager, then service. Stop
// has returned only once the service reports nothing more. Releasing the
// manager stops what still runs.
class COrluneDiscoveryManager : public IOrluneDiscoveryManager {
public:
    using BackendFactory = COrluneAppleDiscoveryService::BackendFactory;

    // An empty factory means the Avahi daemon.
    explicit COrluneDiscoveryManager(BackendFactory fnMakeBackend = {},
                                     std::chrono::milliseconds resolveTimeout = orlune::limits::kServiceResolveTimeout);
    ~COrluneDiscoveryManager() override;

    COrluneDiscoveryManager(const COrluneDiscoveryManager&) = delete;
    COrluneDiscoveryManager& operator=(const COrluneDiscoveryManager&) = delete;

    bool StartService(orlune::OrluneDiscoveryServices eType,
                      const std::shared_ptr<IOrluneDiscoveryEvents>& spEvents) override;
    bool StopService(orlune::OrluneDiscoveryServices eType) override;
    std::string GetAnnouncedHostName() override;

private:
    bool AddService(orlune::OrluneDiscoveryServices eType, const std::shared_ptr<IOrluneDiscoveryEvents>& spEvents);
    bool RemoveService(orlune::OrluneDiscoveryServices eType);

    std::mutex m_mutex;
    std::map<orlune::OrluneDiscoveryServices, std::shared_ptr<COrluneDiscoveryService>> m_mapServices;
    BackendFactory m_fnMakeBackend;
    std::chrono::milliseconds m_resolveTimeout;
};
