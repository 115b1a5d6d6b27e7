#include "hub/TeacherDiscoveryEventsImpl.h"

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "conversions/OrluneQtStringConversions.h"
#include "hub/TeacherNotifications.h"
#include "queue/OrluneMainQueue.h"

namespace orlune {

namespace tn = teacher_notifications;

CTeacherDiscoveryEventsImpl::CTeacherDiscoveryEventsImpl(std::shared_ptr<COrluneNotificationCenter> spCenter)
    : m_spCenter(std::move(spCenter)) {}

void CTeacherDiscoveryEventsImpl::Post(const QString& strNotification, QVariantMap mapInfo) {
    const std::uint64_t nBrowse = m_spBrowse->load();
    COrluneMainQueue::Post(
        [spCenter = m_spCenter, spBrowse = m_spBrowse, nBrowse, strNotification, mapInfo = std::move(mapInfo)] {
            if (spBrowse->load() != nBrowse) {
                LogDebug("CTeacherDiscoveryEventsImpl - a report of a browse that has ended was dropped");
                return;
            }
            spCenter->post(strNotification, nullptr, mapInfo);
        });
}

void CTeacherDiscoveryEventsImpl::EndBrowse() {
    m_spBrowse->fetch_add(1);
}

void CTeacherDiscoveryEventsImpl::OnServiceResolved(orlune::q_string strName, std::uint32_t nIPv4) {
    ORLUNE_GUARDED_VOID([&] {
        Post(tn::kNetworkMachineFound, {{tn::kMachineHostName, orlune_utils::NSStringFromU16String(strName)},
                                        {tn::kMachineIp, QVariant::fromValue<qulonglong>(nIPv4)},
                                        {tn::kMachineMac, QVariant::fromValue<qulonglong>(0)},
                                        {tn::kMachineServiceCounter, QVariant::fromValue<ushort>(1)}});
    });
}

void CTeacherDiscoveryEventsImpl::OnServiceRemoved(orlune::q_string strName) {
    ORLUNE_GUARDED_VOID([&] {
        Post(tn::kNetworkMachineLost, {{tn::kMachineHostName, orlune_utils::NSStringFromU16String(strName)}});
    });
}

}  // namespace orlune
