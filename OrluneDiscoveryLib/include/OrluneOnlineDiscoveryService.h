#pragma once

#include <mutex>

#include "OrluneDiscoveryService.h"

// A discovery service that only records whether it runs; it never reports.
class COrluneOnlineDiscoveryService : public COrluneDiscoveryService {
public:
    using COrluneDiscoveryService::COrluneDiscoveryService;

    bool Start() override;
    bool Stop() override;

private:
    void Close();

    std::mutex m_mutex;
    bool m_bStarted = false;
};
