#pragma once

#include <QTimer>

#include <chrono>

#include "OrluneCommonDesktopLimits.h"

// What the student application tells the student daemon while its main
// thread turns: "isAppRunning" every interval (and once at Start), sent
// without waiting for the answer. The daemon takes a copy it watches that
// stays silent for far longer than this for one that is stopped or never
// reached its main loop, and replaces it (see AppTracker.h). A daemon that
// is not there costs a failed connect per interval, nothing else.
// Main thread.
class COrluneDaemonHeartbeat {
public:
    explicit COrluneDaemonHeartbeat(std::chrono::milliseconds interval = orlune::limits::kDaemonHeartbeatInterval);
    ~COrluneDaemonHeartbeat();
    COrluneDaemonHeartbeat(const COrluneDaemonHeartbeat&) = delete;
    COrluneDaemonHeartbeat& operator=(const COrluneDaemonHeartbeat&) = delete;

    void Start();
    // The time between two words to the daemon.
    std::chrono::milliseconds GetInterval() const { return std::chrono::milliseconds(m_timer.interval()); }

private:
    static void Beat();

    QTimer m_timer;
};
