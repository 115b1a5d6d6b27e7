#include "system/StudentSystemBus.h"

#include <atomic>

namespace orlune {

namespace {

QString NewConnectionName(const char* pszPrefix) {
    static std::atomic<int> s_nNext{0};
    return QStringLiteral("%1-%2").arg(QLatin1String(pszPrefix)).arg(s_nNext.fetch_add(1));
}

}  // namespace

CStudentSystemBus::CStudentSystemBus(const char* pszPrefix)
    : m_strName(NewConnectionName(pszPrefix)), m_bus(m_strName) {}

CStudentSystemBus::~CStudentSystemBus() {
    if (m_bus.isConnected()) {
        QDBusConnection::disconnectFromBus(m_strName);
    }
}

bool CStudentSystemBus::Connect() {
    QString strAddress = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    if (strAddress.isEmpty()) {
        strAddress = QStringLiteral("unix:path=/run/dbus/system_bus_socket");
    }
    m_bus = QDBusConnection::connectToBus(strAddress, m_strName);
    return m_bus.isConnected();
}

}  // namespace orlune
