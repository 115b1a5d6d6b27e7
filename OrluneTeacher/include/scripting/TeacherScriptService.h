#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace orlune {

// The teacher application's scripting door on the user's session bus: the
// name "com.zelto.OrluneTeacher", the object "/com/zelto/OrluneTeacher", the
// interface "com.zelto.OrluneTeacher.Scripting" with one method
//   Command(s code, as argument) -> v
// where an empty array is an absent argument (only the first element counts).
// The handler runs on the main thread, one call at a time; an answer it does
// not give (an invalid variant) becomes a D-Bus error.
class TeacherScriptService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.zelto.OrluneTeacher.Scripting")

public:
    static constexpr const char* kServiceName = "com.zelto.OrluneTeacher";
    static constexpr const char* kObjectPath = "/com/zelto/OrluneTeacher";
    static constexpr const char* kInterface = "com.zelto.OrluneTeacher.Scripting";

    using CommandHandler = std::function<QVariant(const QString& strCode, const std::optional<QString>& strArgument)>;

    explicit TeacherScriptService(CommandHandler command);
    ~TeacherScriptService() override;

    // Exports the object, then takes the name (so no call arrives before the
    // object answers); false (and a WARNING line) when the bus refused.
    bool Register(const QDBusConnection& bus);

public slots:
    QDBusVariant Command(const QString& strCode, const QStringList& argument);

private:
    CommandHandler m_command;
    QDBusConnection m_bus;
    bool m_bExported = false;
    bool m_bNamed = false;
};

}  // namespace orlune
