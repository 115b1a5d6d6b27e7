#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "OrluneMainQueue.h"
#include "OrluneNotificationCenter.h"
#include "TeacherClassroomManager.h"

class QSocketNotifier;

namespace orlune {

// The teacher application's start and end, without its windows.
//
// Launch: repairs the preferences, starts file logging at the stored level
// and makes the hub (which starts the core). Quit, in two phases on the main
// loop: a started or starting classroom is stopped; when the demo display
// still shows something the end waits for "NotificationDemoStopped", at most
// the bound (then a WARNING, and the display is stopped); then the core is
// stopped and released, file logging stopped, and the terminated call made.
// SIGTERM and SIGINT ask for the same quit. Main thread only.
class TeacherAppDelegate {
public:
    struct CSettings {
        TeacherClassroomManager::CDependencies hub;
        // Empty: "<home>/Documents/OrluneLog/Teacher". No logging when false.
        std::string strLogFolder;
        bool bFileLogging = true;
        std::chrono::milliseconds demoStopBound{5000};
        // Made once the quit is complete (the program leaves its loop).
        std::function<void()> onTerminated;
    };

    explicit TeacherAppDelegate(CSettings settings);
    ~TeacherAppDelegate();
    TeacherAppDelegate(const TeacherAppDelegate&) = delete;
    TeacherAppDelegate& operator=(const TeacherAppDelegate&) = delete;

    void applicationDidFinishLaunching();
    // Queues the first phase and returns.
    void applicationShouldTerminate();
    void beginTerminationSync(bool bForce);
    void continueTermination();

    // SIGTERM and SIGINT become applicationShouldTerminate; false when the
    // handlers could not be set up.
    bool InstallSignalHandlers();

    std::shared_ptr<TeacherClassroomManager> getClassroomManager() const { return m_pClassroomManager; }
    bool IsTerminated() const { return m_bTerminated; }

private:
    CSettings m_settings;
    std::shared_ptr<TeacherClassroomManager> m_pClassroomManager;
    std::unique_ptr<COrluneObserverToken> m_tokenState;
    std::unique_ptr<COrluneObserverToken> m_tokenDemoStopped;
    std::shared_ptr<COrluneMainQueueTimer> m_spDemoStopTimer;
    std::unique_ptr<QSocketNotifier> m_pSignalNotifier;
    int m_nClassroomState = 2;
    bool m_bLoggingStarted = false;
    bool m_bTerminating = false;
    bool m_bTerminated = false;
};

}  // namespace orlune
