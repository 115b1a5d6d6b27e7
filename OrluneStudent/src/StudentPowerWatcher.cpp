#include "StudentPowerWatcher.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>

#include <atomic>

#include "OrluneGuard.h"
#include "OrluneLogger.h"

namespace orlune {

namespace {

constexpr const char* kLogindService = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";
constexpr const char* kLogindSession = "org.freedesktop.login1.Session";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

QString NewConnectionName() {
    static std::atomic<int> s_nNext{0};
    return QStringLiteral("orlune-power-%1").arg(s_nNext.fetch_add(1));
}

QVariant Unwrap(const QVariant& value) {
    if (value.canConvert<QDBusVariant>()) {
        return value.value<QDBusVariant>().variant();
    }
    return value;
}

}  // namespace

CStudentPowerWatcher::CStudentPowerWatcher(std::function<void()> willShutDown)
    : m_willShutDown(std::move(willShutDown)), m_strConnectionName(NewConnectionName()), m_bus(m_strConnectionName) {}

CStudentPowerWatcher::~CStudentPowerWatcher() {
    if (m_bus.isConnected()) {
        QDBusConnection::disconnectFromBus(m_strConnectionName);
    }
}

bool CStudentPowerWatcher::Start(const QString& strDisplay) {
    return ORLUNE_GUARDED(false, [&] {
        QString strAddress = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
        if (strAddress.isEmpty()) {
            strAddress = QStringLiteral("unix:path=/run/dbus/system_bus_socket");
        }
        m_bus = QDBusConnection::connectToBus(strAddress, m_strConnectionName);
        if (!m_bus.isConnected() || !m_bus.connect(kLogindService, kLogindPath, kLogindManager, "PrepareForShutdown",
                                                   this, SLOT(onPrepareForShutdown(bool)))) {
            LogWarning("CStudentPowerWatcher: no logind on the system bus; power-off and log-out are not followed");
            return false;
        }
        m_strSessionPath = FindSession(strDisplay);
        if (m_strSessionPath.isEmpty()) {
            LogWarning("CStudentPowerWatcher: no logind session for display \"" + strDisplay.toStdString() +
                       "\"; log-out is not followed");
            return true;
        }
        m_bus.connect(kLogindService, m_strSessionPath, kProperties, "PropertiesChanged", this,
                      SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));
        m_bus.connect(kLogindService, kLogindPath, kLogindManager, "SessionRemoved", this,
                      SLOT(onSessionRemoved(QString, QDBusObjectPath)));
        LogInfo("CStudentPowerWatcher: following session " + m_strSessionPath.toStdString());
        // A session that was already closing when we looked.
        if (ReadSessionState() == QLatin1String("closing")) {
            Fire("the session is closing");
        }
        return true;
    });
}

QString CStudentPowerWatcher::FindSession(const QString& strDisplay) {
    if (strDisplay.isEmpty()) {
        return {};
    }
    const QDBusMessage reply = m_bus.call(
        QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager, QStringLiteral("ListSessions")));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    std::vector<QString> vecPaths;
    const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString strId, strUser, strSeat;
        uint nUid = 0;
        QDBusObjectPath path;
        list.beginStructure();
        list >> strId >> nUid >> strUser >> strSeat >> path;
        list.endStructure();
        if (nUid == ::getuid()) {
            vecPaths.push_back(path.path());
        }
    }
    list.endArray();
    for (const QString& strPath : vecPaths) {
        QDBusMessage get = QDBusMessage::createMethodCall(kLogindService, strPath, kProperties, QStringLiteral("Get"));
        get << QString::fromLatin1(kLogindSession) << QStringLiteral("Display");
        const QDBusMessage value = m_bus.call(get);
        if (value.type() == QDBusMessage::ReplyMessage && !value.arguments().isEmpty() &&
            Unwrap(value.arguments().at(0)).toString() == strDisplay) {
            return strPath;
        }
    }
    return {};
}

QString CStudentPowerWatcher::ReadSessionState() {
    QDBusMessage get =
        QDBusMessage::createMethodCall(kLogindService, m_strSessionPath, kProperties, QStringLiteral("Get"));
    get << QString::fromLatin1(kLogindSession) << QStringLiteral("State");
    const QDBusMessage value = m_bus.call(get);
    if (value.type() != QDBusMessage::ReplyMessage || value.arguments().isEmpty()) {
        return {};
    }
    return Unwrap(value.arguments().at(0)).toString();
}

void CStudentPowerWatcher::onPrepareForShutdown(bool bStart) {
    if (bStart) {
        Fire("the system is shutting down");
    }
}

void CStudentPowerWatcher::onSessionPropertiesChanged(const QString& strInterface, const QVariantMap& changed,
                                                      const QStringList& invalidated) {
    if (strInterface != QLatin1String(kLogindSession)) {
        return;
    }
    QString strState;
    if (const auto it = changed.find(QStringLiteral("State")); it != changed.end()) {
        strState = Unwrap(it.value()).toString();
    } else if (invalidated.contains(QStringLiteral("State"))) {
        strState = ReadSessionState();
    }
    if (strState == QLatin1String("closing")) {
        Fire("the session is closing");
    }
}

void CStudentPowerWatcher::onSessionRemoved(const QString&, const QDBusObjectPath& path) {
    if (path.path() == m_strSessionPath) {
        Fire("the session ended");
    }
}

void CStudentPowerWatcher::Fire(const char* pszWhy) {
    if (m_bFired) {
        return;
    }
    m_bFired = true;
    LogInfo(std::string("CStudentPowerWatcher: ") + pszWhy);
    if (m_willShutDown) {
        m_willShutDown();
    }
}

}  // namespace orlune
