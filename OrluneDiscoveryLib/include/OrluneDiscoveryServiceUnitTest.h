#pragma once

#include "OrluneDiscoveryService.h"

// A discovery service that does nothing and always succeeds.
class COrluneDiscoveryServiceUnitTest : public COrluneDiscoveryService {
public:
    using COrluneDiscoveryService::COrluneDiscoveryService;

    bool Start() override { return true; }
    bool Stop() override { return true; }
};
