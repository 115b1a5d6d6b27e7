#pragma once

#include <QVariantMap>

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
class CTeacherDiscoveryEventsImpl : public IOrluneDiscoveryEvents {
public:
    explicit CTeacherDiscoveryEventsImpl(std::shared_ptr<COrluneNotificationCenter> spCenter);

    void OnServiceResolved(orlune::q_string strName, std::uint32_t nIPv4) override;
    void OnServiceRemoved(orlune::q_string strName) override;

private:
    void Post(const QString& strNotification, QVariantMap mapInfo);

    std::shared_ptr<COrluneNotificationCenter> m_spCenter;
};

}  // namespace orlune
