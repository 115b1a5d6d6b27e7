#include "OrluneDiscoveryService.h"

#include "OrluneGuard.h"
#include "OrluneLogger.h"

COrluneDiscoveryService::COrluneDiscoveryService(const std::shared_ptr<IOrluneDiscoveryEvents>& spEvents)
    : m_wpEvents(spEvents) {}

bool COrluneDiscoveryService::Start() {
    orlune::LogError("COrluneDiscoveryService::Start - this function should be overwritten in derived class");
    return false;
}

bool COrluneDiscoveryService::Stop() {
    orlune::LogError("COrluneDiscoveryService::Stop - this function should be overwritten in derived class");
    return false;
}

std::string COrluneDiscoveryService::GetAnnouncedHostName() {
    return {};
}

void COrluneDiscoveryService::NotifyServiceResolved(const orlune::q_string& strName, std::uint32_t nIPv4) {
    ORLUNE_GUARDED_VOID([&] {
        const auto spEvents = m_wpEvents.lock();
        if (!spEvents) {
            orlune::LogError("COrluneDiscoveryService::NotifyServiceResolved - null discovery events handler");
            return;
        }
        spEvents->OnServiceResolved(strName, nIPv4);
    });
}

void COrluneDiscoveryService::NotifyServiceRemoved(const orlune::q_string& strName) {
    ORLUNE_GUARDED_VOID([&] {
        const auto spEvents = m_wpEvents.lock();
        if (!spEvents) {
            orlune::LogError("COrluneDiscoveryService::NotifyServiceRemoved - null discovery events handler");
            return;
        }
        spEvents->OnServiceRemoved(strName);
    });
}
