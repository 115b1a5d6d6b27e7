#include "ipc/OrluneDaemonHeartbeat.h"

#include "ipc/XPCManager.h"
#include "processes/OrluneInstalledPaths.h"

COrluneDaemonHeartbeat::COrluneDaemonHeartbeat(std::chrono::milliseconds interval) {
    m_timer.setInterval(static_cast<int>(interval.count()));
    QObject::connect(&m_timer, &QTimer::timeout, [] { Beat(); });
}

COrluneDaemonHeartbeat::~COrluneDaemonHeartbeat() {
    m_timer.stop();
}

void COrluneDaemonHeartbeat::Start() {
    Beat();
    m_timer.start();
}

void COrluneDaemonHeartbeat::Beat() {
    // No reply handler: nothing waits for the answer, which is skipped by serial.
    XPCManager::SendMessage("isAppRunning", "isAppRunning", orlune::kStudentDaemonService, false, nullptr);
}
