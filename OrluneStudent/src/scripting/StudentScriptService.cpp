#include "scripting/StudentScriptService.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "OrluneGuard.h"
#include "OrluneStudentLimits.h"
#include "OrluneLogger.h"

namespace orlune {

CStudentScriptService::CStudentScriptService(CommandHandler command, std::function<void()> reopen,
                                             std::function<void()> bringToFront)
    : m_command(std::move(command)),
      m_reopen(std::move(reopen)),
      m_bringToFront(std::move(bringToFront)),
      m_bus(QString()) {}

CStudentScriptService::~CStudentScriptService() {
    if (m_bRegistered) {
        m_bus.unregisterService(kServiceName);
        m_bus.unregisterObject(kObjectPath);
    }
}

bool CStudentScriptService::Register(const QDBusConnection& bus) {
    return ORLUNE_GUARDED(false, [&] {
        m_bus = bus;
        if (!m_bus.isConnected()) {
            LogWarning("CStudentScriptService: no session bus; scripting and bring-to-front are off");
            return false;
        }
        if (!m_bus.registerObject(kObjectPath, this,
                                  QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportNonScriptableSlots)) {
            LogWarning("CStudentScriptService: cannot export " + std::string(kObjectPath));
            return false;
        }
        m_bRegistered = true;
        if (!m_bus.connect(QString(), QString(), kInterface, kBringToFrontSignal, this, SLOT(onBringToFront()))) {
            LogWarning("CStudentScriptService: cannot follow IPCBringToFront");
        }
        if (!m_bus.registerService(kServiceName)) {
            LogWarning("CStudentScriptService: the bus name " + std::string(kServiceName) +
                       " is taken: " + m_bus.lastError().message().toStdString());
            return false;
        }
        return true;
    });
}

bool CStudentScriptService::CallReopen(const QDBusConnection& bus) {
    QDBusMessage call = QDBusMessage::createMethodCall(kServiceName, kObjectPath, kInterface, QStringLiteral("Reopen"));
    return QDBusConnection(bus).call(call, QDBus::Block, static_cast<int>(limits::kScriptCallTimeout.count())).type() ==
           QDBusMessage::ReplyMessage;
}

bool CStudentScriptService::PostBringToFront(const QDBusConnection& bus) {
    QDBusConnection connection(bus);
    if (!connection.send(QDBusMessage::createSignal(kObjectPath, kInterface, kBringToFrontSignal))) {
        return false;
    }
    // A round trip to the bus daemon: the signal is out once it answers, so a
    // process that ends right after this has still sent it.
    return connection.interface() != nullptr && connection.interface()->isServiceRegistered(kServiceName).isValid();
}

void CStudentScriptService::Reopen() {
    ORLUNE_GUARDED_VOID([&] {
        if (m_reopen) {
            m_reopen();
        }
    });
}

QDBusVariant CStudentScriptService::Command(const QString& strCode, const QString& strArgument) {
    QVariant result = QString(QLatin1String(""));
    ORLUNE_GUARDED_VOID([&] {
        if (m_command) {
            result = m_command(strCode, strArgument);
        }
    });
    return QDBusVariant(result);
}

void CStudentScriptService::onBringToFront() {
    ORLUNE_GUARDED_VOID([&] {
        if (m_bringToFront) {
            m_bringToFront();
        }
    });
}

}  // namespace orlune
