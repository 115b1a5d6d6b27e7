#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

#include "system/StudentSystemBus.h"

namespace orlune {

class COrluneNotificationCenter;
class COrluneObserverToken;

// Leaves the classroom before the computer sleeps. While it runs it holds a
// logind "sleep" inhibitor in "delay" mode, so the system waits (up to
// logind's InhibitDelayMaxSec, 5 s by default) for it. On PrepareForSleep
// (true) it asks willSleep, which leaves the classroom when one is connected
// and says so; the inhibitor is released once "ClassroomDisconnected" is
// posted by the given sender, or after kSleepLeaveTimeout, or at once when
// nothing was left. PrepareForSleep(false) (waking up) takes it again.
//
// Without a system bus (or logind) Start logs a WARNING and sleep is not
// handled. Main thread only.
class CStudentSleepWatcher : public QObject {
    Q_OBJECT

public:
    // willSleep: true when a leave was requested.
    CStudentSleepWatcher(std::function<bool()> willSleep, std::shared_ptr<COrluneNotificationCenter> spCenter,
                         const void* pDisconnectSender);
    ~CStudentSleepWatcher() override;

    // False (and a WARNING line) without a system bus or logind.
    bool Start();
    bool IsHoldingInhibitor() const { return m_inhibitor.isValid(); }

private slots:
    void onPrepareForSleep(bool bStart);

private:
    bool TakeInhibitor();
    void ReleaseInhibitor();

    std::function<bool()> m_willSleep;
    std::shared_ptr<COrluneNotificationCenter> m_spCenter;
    const void* m_pDisconnectSender;
    std::unique_ptr<COrluneObserverToken> m_pObserver;
    CStudentSystemBus m_systemBus;
    QDBusUnixFileDescriptor m_inhibitor;
    QTimer m_leaveTimer;
    bool m_bWaitingForLeave = false;
};

}  // namespace orlune
