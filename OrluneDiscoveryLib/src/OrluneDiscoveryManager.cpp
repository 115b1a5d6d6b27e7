#include "OrluneDiscoveryManager.h"

#include "OrluneAvahiDnsSdBackend.h"
#include "OrluneDiscoveryServiceUnitTest.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneOnlineDiscoveryService.h"

namespace {

constexpr std::uint32_t kServiceTypes = 3;

std::shared_ptr<IOrluneDnsSdBackend> MakeAvahiBackend() {
    int nError = 0;
    return COrluneAvahiDnsSdBackend::Create(nError);
}

}  // namespace

COrluneDiscoveryManager::COrluneDiscoveryManager(BackendFactory fnMakeBackend, std::chrono::milliseconds resolveTimeout)
    : m_fnMakeBackend(fnMakeBackend ? std::move(fnMakeBackend) : BackendFactory(MakeAvahiBackend)),
      m_resolveTimeout(resolveTimeout) {}

COrluneDiscoveryManager::~COrluneDiscoveryManager() {
    ORLUNE_GUARDED_VOID([&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [eType, spService] : m_mapServices) {
            if (spService) {
                spService->Stop();
            }
        }
        m_mapServices.clear();
    });
}

bool COrluneDiscoveryManager::StartService(orlune::OrluneDiscoveryServices eType,
                                           const std::shared_ptr<IOrluneDiscoveryEvents>& spEvents) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (static_cast<std::uint32_t>(eType) >= kServiceTypes) {
            orlune::LogWarning("COrluneDiscoveryManager::StartService - invalid service type.");
            return false;
        }
        return AddService(eType, spEvents);
    });
}

bool COrluneDiscoveryManager::StopService(orlune::OrluneDiscoveryServices eType) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (static_cast<std::uint32_t>(eType) >= kServiceTypes) {
            orlune::LogWarning("COrluneDiscoveryManager::StopService - invalid service type.");
            return false;
        }
        return RemoveService(eType);
    });
}

std::string COrluneDiscoveryManager::GetAnnouncedHostName() {
    return ORLUNE_GUARDED(std::string(), [&] {
        std::shared_ptr<COrluneDiscoveryService> spService;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto found = m_mapServices.find(orlune::eDiscoveryServiceBrowsing);
            if (found != m_mapServices.end()) {
                spService = found->second;
            }
        }
        return spService ? spService->GetAnnouncedHostName() : std::string();
    });
}

bool COrluneDiscoveryManager::AddService(orlune::OrluneDiscoveryServices eType,
                                         const std::shared_ptr<IOrluneDiscoveryEvents>& spEvents) {
    if (m_mapServices.count(eType) != 0) {
        orlune::LogDebug("COrluneDiscoveryManager::AddService - service already exist.");
        return true;
    }
    std::shared_ptr<COrluneDiscoveryService> spService;
    switch (eType) {
        case orlune::eDiscoveryServiceBrowsing:
            spService = std::make_shared<COrluneAppleDiscoveryService>(spEvents, m_fnMakeBackend, m_resolveTimeout);
            break;
        case orlune::eDiscoveryOnline:
            spService = std::make_shared<COrluneOnlineDiscoveryService>(spEvents);
            break;
        case orlune::eDiscoveryUnitTest:
            spService = std::make_shared<COrluneDiscoveryServiceUnitTest>(spEvents);
            break;
    }
    if (!spService) {
        orlune::LogError("COrluneDiscoveryManager::AddService - NULL discovery service.");
        return false;
    }
    if (!spService->Start()) {
        // The service logged the cause at its own level: a computer without
        // a service daemon is a normal one.
        orlune::LogInfo("COrluneDiscoveryManager::AddService - can't start discovery service.");
        return false;
    }
    if (!m_mapServices.emplace(eType, spService).second) {
        orlune::LogError("COrluneDiscoveryManager::AddService - can't add discovery service in the map.");
        spService->Stop();
        return false;
    }
    return true;
}

bool COrluneDiscoveryManager::RemoveService(orlune::OrluneDiscoveryServices eType) {
    const auto found = m_mapServices.find(eType);
    if (found == m_mapServices.end()) {
        orlune::LogDebug("COrluneDiscoveryManager::RemoveService - service already removed.");
        return true;
    }
    const auto spService = found->second;
    m_mapServices.erase(found);
    if (!spService) {
        orlune::LogError("COrluneDiscoveryManager::RemoveService - invalid discovery service in the map.");
        return false;
    }
    return spService->Stop();
}
