#include "scripting/TeacherScriptService.h"

#include <QDBusError>

#include "OrluneGuard.h"
#include "OrluneLogger.h"

namespace orlune {

TeacherScriptService::TeacherScriptService(CommandHandler command) : m_command(std::move(command)), m_bus(QString()) {}

TeacherScriptService::~TeacherScriptService() {
    if (m_bNamed)
        m_bus.unregisterService(kServiceName);
    if (m_bExported)
        m_bus.unregisterObject(kObjectPath);
}

bool TeacherScriptService::Register(const QDBusConnection& bus) {
    return ORLUNE_GUARDED(false, [&] {
        m_bus = bus;
        if (!m_bus.isConnected()) {
            LogWarning("TeacherScriptService: no session bus; scripting is off");
            return false;
        }
        if (!m_bus.registerObject(kObjectPath, this, QDBusConnection::ExportAllSlots)) {
            LogWarning("TeacherScriptService: cannot export " + std::string(kObjectPath));
            return false;
        }
        m_bExported = true;
        if (!m_bus.registerService(kServiceName)) {
            LogWarning("TeacherScriptService: the bus name " + std::string(kServiceName) +
                       " is taken: " + m_bus.lastError().message().toStdString());
            return false;
        }
        m_bNamed = true;
        return true;
    });
}

QDBusVariant TeacherScriptService::Command(const QString& strCode, const QStringList& argument) {
    QVariant answer;
    ORLUNE_GUARDED_VOID([&] {
        if (m_command)
            answer = m_command(strCode, argument.isEmpty() ? std::nullopt : std::optional<QString>(argument.first()));
    });
    if (!answer.isValid() && calledFromDBus())
        sendErrorReply(QDBusError::Failed, QStringLiteral("the teacher application cannot run scripts now"));
    return QDBusVariant(answer.isValid() ? answer : QVariant(QString()));
}

}  // namespace orlune
