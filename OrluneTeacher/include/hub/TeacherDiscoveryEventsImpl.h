#pragma once

#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <memory>

#include "IOrluneDiscoveryEvents.h"
#include "queue/OrluneNotificationCenter.h"

namespace orlune {

// The network browser's discovery sink: each report becomes, on a later turn
// of the main loop and in the order of the reports,
// "NotificationNetworkMachineFound" with "MachineHostName", "MachineIp"
// (network order), "MachineMac" 0 and "MachineServiceCounter" 1, or
// "NotificationNetworkMachineLost" with "MachineHostName" alone. Object null.
// The call itself only queues the work, from any thread.
//
// A report reaches the list only while the browse that made it runs: once
// EndBrowse is called, what an ended browse reported and the main loop has
// not delivered yet is dropped there. The next browse reports every computer
// again, so a late "found" of the old one would count a computer twice and
// keep it listed after its one "lost".
class CTeacherDiscoveryEventsImpl : public IOrluneDiscoveryEvents {
public:
    explicit CTeacherDiscoveryEventsImpl(std::shared_ptr<COrluneNotificationCenter> spCenter);

    void OnServiceResolved(orlune::q_string strName, std::uint32_t nIPv4) override;
    void OnServiceRemoved(orlune::q_string strName) override;

    // The browse feeding this sink has stopped and reports nothing more
    // (its service's stop has returned). Main thread.
    void EndBrowse();

private:
    void Post(const QString& strNotification, QVariantMap mapInfo);

    std::shared_ptr<COrluneNotificationCenter> m_spCenter;
    // Which browse the reports belong to: bumped at each end, read by the
    // reporting threads, compared on the main thread. Shared with the queued
    // deliveries, which may outlive the sink.
    std::shared_ptr<std::atomic<std::uint64_t>> m_spBrowse = std::make_shared<std::atomic<std::uint64_t>>(0);
};

}  // namespace orlune
