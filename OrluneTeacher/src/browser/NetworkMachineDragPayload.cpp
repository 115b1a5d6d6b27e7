#include "browser/NetworkMachineDragPayload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

#include <cmath>

#include "hub/TeacherNotifications.h"

namespace orlune {

namespace tn = teacher_notifications;

namespace {

// A whole number in [0, dLimit); JSON numbers arrive as doubles, which hold
// every value below 2^53 exactly.
std::optional<qulonglong> WholeBelow(const QJsonValue& value, double dLimit) {
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!(d >= 0) || d >= dLimit || std::floor(d) != d)
        return std::nullopt;
    return static_cast<qulonglong>(d);
}

}  // namespace

QByteArray NetworkMachineDragPayload::encode(const QVariantList& machines) {
    QJsonArray array;
    for (const QVariant& machine : machines) {
        const QVariantMap map = machine.toMap();
        array.push_back(QJsonObject{
            {tn::kMachineHostName, map.value(tn::kMachineHostName).toString()},
            {tn::kMachineIp, static_cast<double>(map.value(tn::kMachineIp).toULongLong())},
            {tn::kMachineMac, static_cast<double>(map.value(tn::kMachineMac).toULongLong())},
        });
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<NetworkMachineDragPayload::CDecoded> NetworkMachineDragPayload::decode(const QByteArray& payload) {
    if (payload.size() > kMaxBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    if (array.size() > kMaxItems)
        return std::nullopt;

    CDecoded decoded;
    decoded.nItems = array.size();
    for (const QJsonValue& item : array) {
        if (!item.isObject())
            continue;
        const QJsonObject object = item.toObject();
        const QJsonValue name = object.value(tn::kMachineHostName);
        if (!name.isString() || name.toString().toUtf8().size() > kMaxNameBytes)
            continue;
        const auto ip = WholeBelow(object.value(tn::kMachineIp), 4294967296.0);
        const auto mac = WholeBelow(object.value(tn::kMachineMac), 281474976710656.0);
        if (!ip || !mac)
            continue;
        decoded.machines.push_back(QVariantMap{{tn::kMachineHostName, name.toString()},
                                               {tn::kMachineIp, QVariant::fromValue(*ip)},
                                               {tn::kMachineMac, QVariant::fromValue(*mac)}});
    }
    return decoded;
}

}  // namespace orlune
