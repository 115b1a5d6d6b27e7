#pragma once

#include <QDBusConnection>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hub/StudentClassroomManager.h"
#include "scripting/StudentScriptController.h"

namespace orlune {

class COrluneNotificationCenter;
class COrluneObserverToken;
class CStudentMainWindowController;
class CStudentPowerWatcher;
class CStudentMachineFileWatcher;
class CStudentPreferencesWindowController;
class CStudentScriptService;
class CStudentSignalRelay;

// What the application is made with. Empty members take the production choice.
struct CStudentAppSetup {
    std::string strUserPreferencesPath;  // the user's preferences file
    std::string strMachinePath;          // the administrator's machine file
    std::string strLogFolder;            // ~/Documents/OrluneLog/Student
    bool bFileLogging = true;
    CStudentHubSetup hubSetup;
    std::optional<CStudentFeatureStates> featureStates;
    // The status icon in the system tray.
    bool bTrayIcon = true;
    // Follow logind for power-off and log-out (system bus).
    bool bFollowPower = true;
    // The display whose logind session is followed; default $DISPLAY.
    std::optional<QString> strDisplay;
    // Ends the event loop once the termination steps ran.
    std::function<void()> quitApplication;
};

// The student application's shell. It repairs the preferences and starts
// file logging, shows the status icon, keeps the main window only when the
// machine file allows open enrolment, makes the hub (which starts the core),
// answers the script commands, and decides whether a quit request is
// honoured: with startup type 0 (read from the machine file at each request)
// only once the system powers off or the user's session ends.
//
// SIGTERM and SIGQUIT: with startup type 0 they are caught and ignored with a
// WARNING until shutting down, after which they quit cleanly; with any other
// type they keep their default action. From launch on, they follow every
// change of the machine file, whoever made it (the administrator's helper,
// the package's configuration step, this application's preferences).
//
// Launch order: init, applicationWillFinishLaunching,
// applicationDidFinishLaunching. Termination runs once: the hub's uninit,
// then file logging stops, then quitApplication. Main thread only.
class CStudentAppDelegate : public QObject {
public:
    static constexpr const char* kConnectedImage = "student_connected";
    static constexpr const char* kDisconnectedImage = "student_disconnected";

    // Process-wide settings the application needs before anything is sent.
    static void ConfigureProcess();
    // Once the application object has its X connection: the fonts loaded
    // (the font library keeps them for the process's life), and a lost
    // display ends the process once, from one thread, with the main queue
    // closed first.
    static void PrepareDisplay();

    explicit CStudentAppDelegate(CStudentAppSetup setup);
    ~CStudentAppDelegate() override;

    void init();
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    // Offers Reopen, Command and IPCBringToFront on the bus.
    bool registerScripting(const QDBusConnection& bus);

    bool applicationShouldTerminate();
    void applicationWillTerminate();
    // The quit policy, then (when allowed) the termination steps and the
    // end of the event loop. False when refused.
    bool requestQuit();

    void reopen();
    void bringToFront();
    void showPreferences();
    void setIconConnected(bool bConnected);
    // The system powers off or the session ends: quitting is allowed now,
    // and the application quits.
    void willShutDown();
    void configureIgnoringSignals();

    bool AllowOpenEnrollmentConnection() const;
    bool AllowMainWindow() const { return AllowOpenEnrollmentConnection(); }

    CStudentMainWindowController* mainWindow() const { return m_pMainWindow.get(); }
    CStudentPreferencesWindowController* preferencesWindow() const { return m_pPrefController.get(); }
    const std::shared_ptr<CStudentClassroomManager>& classroomManager() const { return m_spClassroomManager; }
    CStudentScriptController* scriptController() const { return m_pScriptController.get(); }
    QSystemTrayIcon* statusItem() const { return m_pStatusItem.get(); }
    QMenu* statusMenu() const { return m_pStatusMenu.get(); }
    const QString& statusItemImage() const { return m_strStatusItemImage; }
    bool isShuttingDown() const { return m_bShuttingDown; }
    CStudentSignalRelay* signalRelay() const { return m_pSignalRelay.get(); }
    bool hasTerminated() const { return m_bTerminated; }
    const std::shared_ptr<COrluneNotificationCenter>& notificationCenter() const { return m_spCenter; }

private:
    void makeStatusItem();
    void onSignal(int nSignal);

    CStudentAppSetup m_setup;
    std::shared_ptr<COrluneNotificationCenter> m_spCenter;
    std::unique_ptr<CStudentMainWindowController> m_pMainWindow;
    std::unique_ptr<CStudentPreferencesWindowController> m_pPrefController;
    std::shared_ptr<CStudentClassroomManager> m_spClassroomManager;
    std::unique_ptr<CStudentScriptController> m_pScriptController;
    std::unique_ptr<CStudentScriptService> m_pScriptService;
    std::unique_ptr<CStudentPowerWatcher> m_pPowerWatcher;
    std::unique_ptr<CStudentSignalRelay> m_pSignalRelay;
    std::unique_ptr<CStudentMachineFileWatcher> m_pMachineWatcher;
    std::unique_ptr<QMenu> m_pStatusMenu;
    std::unique_ptr<QSystemTrayIcon> m_pStatusItem;
    std::vector<std::unique_ptr<COrluneObserverToken>> m_vecObservers;
    QString m_strStatusItemImage;
    bool m_bShuttingDown = false;
    bool m_bTerminated = false;
    bool m_bFileLoggingStarted = false;
};

}  // namespace orlune
