#include "conversions/OrluneEntityHelpers.h"

#include "IOrluneEntityInfo.h"
#include "IOrluneEntityUser.h"
#include "OrluneGuard.h"
#include "conversions/OrluneQtStringConversions.h"

namespace orlune_utils {

QVariantMap studentInfoFromEntityUser(const std::shared_ptr<IOrluneEntityUser>& pUser) {
    return ORLUNE_GUARDED(QVariantMap(), [&] {
        QVariantMap mapInfo;
        if (!pUser) {
            return mapInfo;
        }
        const auto pInfo = std::dynamic_pointer_cast<IOrluneEntityInfo>(pUser);
        mapInfo.insert("StudentID", QString::fromStdString(pUser->GetId()));
        mapInfo.insert("StudentName", pInfo ? NSStringFromU16String(pInfo->GetMachineName()) : QString());
        mapInfo.insert("StudentMachineId", pInfo ? QString::fromStdString(pInfo->GetMachineId()) : QString());
        mapInfo.insert("StudentMCSId", QVariant::fromValue<quint16>(pInfo ? pInfo->GetMCSId() : 0));
        mapInfo.insert("StudentIP", QVariant::fromValue<quint32>(pInfo ? pInfo->GetIPAddress() : 0));
        mapInfo.insert("StudentMAC",
                       QVariant::fromValue<qint64>(pInfo ? static_cast<qint64>(pInfo->GetMACAddress()) : 0));
        mapInfo.insert("StudentOSVersion", pInfo ? NSStringFromU16String(pInfo->GetOSName()) : QString());
        mapInfo.insert("StudentIsConnected", pUser->GetConnected());
        mapInfo.insert("StudentIsAddedByTeacher", pUser->GetPersistent());
        return mapInfo;
    });
}

QVariantMap cloneStudentInfo(const QVariantMap& mapInfo) {
    return QVariantMap(mapInfo);
}

}  // namespace orlune_utils
