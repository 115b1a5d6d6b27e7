#include "system/StudentPowerWatcher.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>

#include "OrluneGuard.h"
#include "OrluneLogger.h"

namespace orlune {

namespace {

using logind::kManager;
using logind::kPath;
using logind::kProperties;
using logind::kService;
using logind::kSession;

QVariant Unwrap(const QVariant& value) {
    if (value.canConvert<QDBusVariant>()) {
        return value.value<QDBusVariant>().variant();
    }
    return value;
}

}  // namespace

CStudentPowerWatcher::CStudentPowerWatcher(std::function<void()> willShutDown)
    : m_willShutDown(std::move(willShutDown)), m_systemBus("orlune-power") {}

CStudentPowerWatcher::~CStudentPowerWatcher() = default;

bool CStudentPowerWatcher::Start(const QString& strDisplay) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_systemBus.Connect() || !m_systemBus.Bus().connect(kService, kPath, kManager, "PrepareForShutdown", this,
                                                                 SLOT(onPrepareForShutdown(bool)))) {
            LogWarning("CStudentPowerWatcher: no logind on the system bus; power-off and log-out are not followed");
            return false;
        }
        m_strSessionPath = FindSession(strDisplay);
        if (m_strSessionPath.isEmpty()) {
            LogWarning("CStudentPowerWatcher: no logind session for display \"" + strDisplay.toStdString() +
                       "\"; log-out is not followed");
            return true;
        }
        m_systemBus.Bus().connect(kService, m_strSessionPath, kProperties, "PropertiesChanged", this,
                                  SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));
        m_systemBus.Bus().connect(kService, kPath, kManager, "SessionRemoved", this,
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
    const QDBusMessage reply = m_systemBus.Bus().call(
        QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("ListSessions")));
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
        QDBusMessage get = QDBusMessage::createMethodCall(kService, strPath, kProperties, QStringLiteral("Get"));
        get << QString::fromLatin1(kSession) << QStringLiteral("Display");
        const QDBusMessage value = m_systemBus.Bus().call(get);
        if (value.type() == QDBusMessage::ReplyMessage && !value.arguments().isEmpty() &&
            Unwrap(value.arguments().at(0)).toString() == strDisplay) {
            return strPath;
        }
    }
    return {};
}

QString CStudentPowerWatcher::ReadSessionState() {
    QDBusMessage get = QDBusMessage::createMethodCall(kService, m_strSessionPath, kProperties, QStringLiteral("Get"));
    get << QString::fromLatin1(kSession) << QStringLiteral("State");
    const QDBusMessage value = m_systemBus.Bus().call(get);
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
    if (strInterface != QLatin1String(kSession)) {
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
