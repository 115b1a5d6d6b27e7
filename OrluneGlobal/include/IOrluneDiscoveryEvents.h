#pragma once

#include <cstdint>

#include "OrluneTypes.h"

// The sink of the network browser's service discovery: a computer found
// (its name and IPv4 address in network byte order) or lost. Called on the
// discovery's own thread, possibly under its lock, so an implementation hands
// the report on and returns; it must not stop the discovery from inside.
class IOrluneDiscoveryEvents {
public:
    virtual ~IOrluneDiscoveryEvents() = default;

    virtual void OnServiceResolved(orlune::q_string strName, std::uint32_t nIPv4) = 0;
    virtual void OnServiceRemoved(orlune::q_string strName) = 0;
};
