#pragma once

// Test helper for the stand-in StatusNotifierWatcher (python3-dbusmock): the
// item name of a RegisterStatusNotifierItem call the mock reports through
// its MethodCalled(s method, av arguments) signal.

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QString>
#include <QVariantList>

#include <optional>

inline std::optional<QString> RegisteredTrayItem(const QDBusMessage& methodCalled) {
    const QVariantList arguments = methodCalled.arguments();
    if (arguments.size() != 2 || arguments.at(0).toString() != "RegisterStatusNotifierItem") {
        return std::nullopt;
    }
    const auto values = qdbus_cast<QVariantList>(arguments.at(1));
    if (values.isEmpty()) {
        return std::nullopt;
    }
    return values.at(0).toString();
}
