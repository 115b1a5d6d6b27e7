#include "system/StudentSleepWatcher.h"

#include <QDBusMessage>
#include <QDBusReply>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneStudentLimits.h"
#include "queue/OrluneNotificationCenter.h"

namespace orlune {

namespace {

using logind::kManager;
using logind::kPath;
using logind::kService;

}  // namespace

CStudentSleepWatcher::CStudentSleepWatcher(std::function<bool()> willSleep,
                                           std::shared_ptr<COrluneNotificationCenter> spCenter,
                                           const void* pDisconnectSender)
    : m_willSleep(std::move(willSleep)),
      m_spCenter(std::move(spCenter)),
      m_pDisconnectSender(pDisconnectSender),
      m_systemBus("orlune-sleep") {
    m_leaveTimer.setSingleShot(true);
    m_leaveTimer.setInterval(limits::kSleepLeaveTimeout);
    connect(&m_leaveTimer, &QTimer::timeout, this, [this] {
        if (m_bWaitingForLeave) {
            LogWarning("CStudentSleepWatcher: the classroom was not left in time; letting the system sleep");
            ReleaseInhibitor();
        }
    });
}

CStudentSleepWatcher::~CStudentSleepWatcher() {
    m_pObserver.reset();
    ReleaseInhibitor();
}

bool CStudentSleepWatcher::Start() {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_systemBus.Connect()) {
            LogWarning("CStudentSleepWatcher: no system bus; the classroom is not left before sleep");
            return false;
        }
        if (!m_systemBus.Bus().connect(kService, kPath, kManager, "PrepareForSleep", this,
                                       SLOT(onPrepareForSleep(bool)))) {
            LogWarning(
                "CStudentSleepWatcher: cannot follow logind's PrepareForSleep; the classroom is not left "
                "before sleep");
            return false;
        }
        if (m_spCenter) {
            m_pObserver = m_spCenter->addObserver("ClassroomDisconnected", m_pDisconnectSender,
                                                  [this](const COrluneNotification&) {
                                                      if (m_bWaitingForLeave) {
                                                          ReleaseInhibitor();
                                                      }
                                                  });
        }
        return TakeInhibitor();
    });
}

bool CStudentSleepWatcher::TakeInhibitor() {
    if (m_inhibitor.isValid()) {
        return true;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, "Inhibit");
    call << QStringLiteral("sleep") << QStringLiteral("Orlune") << QStringLiteral("Leaving the classroom before sleep")
         << QStringLiteral("delay");
    const QDBusReply<QDBusUnixFileDescriptor> reply = m_systemBus.Bus().call(call);
    if (!reply.isValid() || !reply.value().isValid()) {
        LogWarning("CStudentSleepWatcher: logind refused the sleep inhibitor: " +
                   reply.error().message().toStdString());
        return false;
    }
    m_inhibitor = reply.value();
    return true;
}

void CStudentSleepWatcher::ReleaseInhibitor() {
    m_bWaitingForLeave = false;
    m_leaveTimer.stop();
    // Closing our copy of the descriptor is what lets logind go on.
    m_inhibitor = QDBusUnixFileDescriptor();
}

void CStudentSleepWatcher::onPrepareForSleep(bool bStart) {
    ORLUNE_GUARDED_VOID([&] {
        if (!bStart) {
            TakeInhibitor();
            return;
        }
        if (m_bWaitingForLeave) {
            return;
        }
        // Set first: the leave may be reported while willSleep still runs.
        m_bWaitingForLeave = true;
        const bool bLeaving = m_willSleep && m_willSleep();
        if (!bLeaving) {
            ReleaseInhibitor();
            return;
        }
        if (m_bWaitingForLeave) {
            m_leaveTimer.start();
        }
    });
}

}  // namespace orlune
