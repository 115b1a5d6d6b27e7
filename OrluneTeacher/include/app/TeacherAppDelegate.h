#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <QDBusConnection>
#include <QPointer>

#include <optional>

#include "classrooms/IAddClassroomWindowController.h"
#include "classrooms/IClassroomManagerWindowController.h"
#include "controls/IModalAlertPresenter.h"
#include "browser/INetworkBrowserViewController.h"
#include "keypad/IOrluneHidDevices.h"
#include "displays/ITeacherSelectDisplayController.h"
#include "queue/OrluneMainQueue.h"
#include "queue/OrluneNotificationCenter.h"
#include "hub/TeacherClassroomManager.h"
#include "app/TeacherHelp.h"
#include "OrluneTeacherLimits.h"
#include "scripting/TeacherScriptController.h"

class QSocketNotifier;

namespace orlune {

class StudentCollectionController;
class TeacherLiveViewManager;
class TeacherMainWindowController;
class TeacherScriptService;

// The teacher application's start and end.
//
// Launch: repairs the preferences, starts file logging at the stored level
// and makes the hub (which starts the core). With windows it then makes the
// main window around the student grid (the window as the grid's host, the
// live-view windows fed by the grid and started by the hub, the sidebar
// width kept in the preferences), wires it to the hub and opens the default
// classroom (asking for a first classroom when there is none); then the
// script controller, the keypad watcher and, last, the scripting name on
// the bus, so a script that reaches the application finds it complete.
// Quit, in two phases on the main
// loop: a started or starting classroom is stopped; when the demo display
// still shows something the end waits for "NotificationDemoStopped", at most
// the bound (then a WARNING, and the display is stopped); then the core is
// stopped and released, file logging stopped, and the terminated call made.
// SIGTERM and SIGINT ask for the same quit. Main thread only.
class TeacherAppDelegate {
public:
    // The windows the main window opens; an empty factory gives the
    // application's own.
    struct CWindows {
        bool bEnabled = false;
        std::function<std::shared_ptr<INetworkBrowserViewController>()> makeBrowser;
        std::function<std::shared_ptr<ITeacherSelectDisplayController>()> makeDisplayChooser;
        std::function<std::shared_ptr<IClassroomManagerWindowController>()> makeClassroomManager;
        std::function<std::shared_ptr<IAddClassroomWindowController>()> makeAddClassroomWindow;
        std::shared_ptr<IModalAlertPresenter> spAlertPresenter;  // null: message boxes
    };

    struct CSettings {
        TeacherClassroomManager::CDependencies hub;
        CWindows windows;
        // Scripting answers on this bus once launched (none: no scripting).
        std::optional<QDBusConnection> scriptBus;
        // The script command "DISP" (empty: the platform's display layer).
        TeacherScriptController::DisplayCounter countDisplays;
        // Watch for the USB keypad (through these devices; null: hidapi).
        bool bKeypad = false;
        std::shared_ptr<IOrluneHidDevices> spKeypadDevices;
        // Empty: "<home>/Documents/OrluneLog/Teacher". No logging when false.
        std::string strLogFolder;
        bool bFileLogging = true;
        std::chrono::milliseconds demoStopBound = limits::kDemoStopBound;
        // Where Help leads, from the main window's menu and the classroom manager.
        CTeacherHelp help;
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
    // The Help menu item: the online help in the teacher's language.
    void showCustomHelp();

    // SIGTERM and SIGINT become applicationShouldTerminate; false when the
    // handlers could not be set up.
    bool InstallSignalHandlers();

    std::shared_ptr<TeacherClassroomManager> getClassroomManager() const { return m_pClassroomManager; }
    TeacherScriptController* getScriptController() const { return m_pScriptController.get(); }
    TeacherMainWindowController* getMainWindowController() const;
    std::shared_ptr<StudentCollectionController> getStudentCollectionController() const { return m_spGrid; }
    std::shared_ptr<TeacherLiveViewManager> getLiveViewManager() const { return m_spLiveView; }
    TeacherScriptService* getScriptService() const { return m_pScriptService.get(); }
    bool IsTerminated() const { return m_bTerminated; }

private:
    void makeWindows();
    QVariant performScriptCommand(const QString& strCode, const std::optional<QString>& strArgument);

    CSettings m_settings;
    std::shared_ptr<TeacherClassroomManager> m_pClassroomManager;
    std::shared_ptr<StudentCollectionController> m_spGrid;
    std::shared_ptr<TeacherLiveViewManager> m_spLiveView;
    std::unique_ptr<TeacherMainWindowController> m_upMainWindow;
    QPointer<TeacherMainWindowController> m_pMainWindow;
    std::unique_ptr<TeacherScriptController> m_pScriptController;
    std::unique_ptr<TeacherScriptService> m_pScriptService;
    bool m_bKeypadWatched = false;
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
