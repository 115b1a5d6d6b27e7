#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "IOrluneDiscoveryEvents.h"
#include "OrluneTypes.h"

// The base of the network browser's discovery services: holds the
// application's sink weakly and hands it the results on the calling thread.
// Start and Stop are the derived services' to give; here they fail.
class COrluneDiscoveryService {
public:
    explicit COrluneDiscoveryService(const std::shared_ptr<IOrluneDiscoveryEvents>& spEvents);
    virtual ~COrluneDiscoveryService() = default;

    COrluneDiscoveryService(const COrluneDiscoveryService&) = delete;
    COrluneDiscoveryService& operator=(const COrluneDiscoveryService&) = delete;

    virtual bool Start();
    virtual bool Stop();
    // The name the service daemon announces this computer under; empty
    // here.
    virtual std::string GetAnnouncedHostName();

    // Dropped with an ERROR line when the sink has gone.
    void NotifyServiceResolved(const orlune::q_string& strName, std::uint32_t nIPv4);
    void NotifyServiceRemoved(const orlune::q_string& strName);

private:
    std::weak_ptr<IOrluneDiscoveryEvents> m_wpEvents;
};
