#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "IOrluneDiscoveryEvents.h"

namespace orlune {

// The kind of network-browser discovery: 0 the platform's service browsing,
// 1 online and 2 unit test (neither does anything); 3 and above are refused.
enum OrluneDiscoveryServices : std::uint32_t {
    eDiscoveryServiceBrowsing = 0,
    eDiscoveryOnline = 1,
    eDiscoveryUnitTest = 2,
};

}  // namespace orlune

// Starts and stops the network browser's discovery services, at most one of
// each kind. The sink is held weakly.
class IOrluneDiscoveryManager {
public:
    virtual ~IOrluneDiscoveryManager() = default;

    // A kind already running counts as success.
    virtual bool StartService(orlune::OrluneDiscoveryServices eType,
                              const std::shared_ptr<IOrluneDiscoveryEvents>& spEvents) = 0;
    virtual bool StopService(orlune::OrluneDiscoveryServices eType) = 0;
    // The host name the service daemon announces this computer under, the
    // name other computers' browsers list it by; empty while no browsing
    // runs or the daemon does not say.
    virtual std::string GetAnnouncedHostName() { return {}; }
};
