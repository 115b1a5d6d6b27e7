#pragma once

#include <QDBusConnection>
#include <QString>

namespace orlune {

// logind's names on the system bus, as the student's watchers call them.
namespace logind {
inline constexpr const char* kService = "org.freedesktop.login1";
inline constexpr const char* kPath = "/org/freedesktop/login1";
inline constexpr const char* kManager = "org.freedesktop.login1.Manager";
inline constexpr const char* kSession = "org.freedesktop.login1.Session";
inline constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
}  // namespace logind

// A system-bus connection of one owner's own: its name is unique in the
// process ("<prefix>-<n>"), so owners never share (and never close) each
// other's connection, and the bus address is read from
// DBUS_SYSTEM_BUS_ADDRESS when Connect runs, not once per process as Qt's
// system-bus shortcut does. The connection is closed when this is destroyed.
// Main thread only.
class CStudentSystemBus {
public:
    explicit CStudentSystemBus(const char* pszPrefix);
    ~CStudentSystemBus();
    CStudentSystemBus(const CStudentSystemBus&) = delete;
    CStudentSystemBus& operator=(const CStudentSystemBus&) = delete;

    // True when the bus answered.
    bool Connect();
    QDBusConnection& Bus() { return m_bus; }

private:
    QString m_strName;
    QDBusConnection m_bus;
};

}  // namespace orlune
