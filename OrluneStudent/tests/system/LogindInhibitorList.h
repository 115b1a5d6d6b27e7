#pragma once

// Test helper for the stand-in logind (python3-dbusmock): "what/mode" of
// every inhibitor in a ListInhibitors reply; none when the call failed.

#include <QDBusArgument>
#include <QDBusMessage>
#include <QString>

#include <optional>
#include <string>
#include <vector>

inline std::optional<std::vector<std::string>> InhibitorsInReply(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    std::vector<std::string> list;
    const QDBusArgument argument = reply.arguments().at(0).value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString strWhat, strWho, strWhy, strMode;
        uint nUid = 0, nPid = 0;
        argument.beginStructure();
        argument >> strWhat >> strWho >> strWhy >> strMode >> nUid >> nPid;
        argument.endStructure();
        list.push_back(strWhat.toStdString() + "/" + strMode.toStdString());
    }
    argument.endArray();
    return list;
}
