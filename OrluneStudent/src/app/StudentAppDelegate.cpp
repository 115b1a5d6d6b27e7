#include "app/StudentAppDelegate.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "FontDatabaseLoad.h"
#include "OrluneGuard.h"
#include "ipc/OrluneIPCSettings.h"
#include "OrluneStudentLimits.h"
#include "OrluneLogger.h"
#include "processes/OrluneInstalledPaths.h"
#include "settings/OrluneMachineFile.h"
#include "queue/OrluneNotificationCenter.h"
#include "logging/OrluneSystemLog.h"
#include "app/StudentDisplayLoss.h"
#include "app/StudentLaunchSettings.h"
#include "windows/StudentMainWindowController.h"
#include "windows/StudentPictures.h"
#include "system/StudentMachineFileWatcher.h"
#include "system/StudentPowerWatcher.h"
#include "app/StudentPreferences.h"
#include "windows/StudentPreferencesWindowController.h"
#include "scripting/StudentScriptService.h"
#include "system/StudentSignalRelay.h"

namespace orlune {

namespace {

// Why the package ends this copy, when it does: an upgrade renamed a new
// program over this one's file (which the kernel then names as deleted), or
// the removal's mark is in the daemon's folder, root's, where no user can
// make a file. Empty otherwise.
std::string WhyThePackageEndsThisCopy() {
    std::error_code ec;
    const std::string strSelf = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (!ec && strSelf.ends_with(" (deleted)")) {
        return "its program was replaced or removed";
    }
    struct stat mark {};
    const std::string strMark = COrluneIPCSettings::GetRunDirectory() + "/" + kStudentRemovalMark;
    if (::lstat(strMark.c_str(), &mark) == 0 && S_ISREG(mark.st_mode) && mark.st_uid == 0) {
        return "the package is being removed";
    }
    return {};
}

std::string DefaultLogFolder() {
    const char* pHome = std::getenv("HOME");
    const std::string strHome = (pHome != nullptr && pHome[0] == '/') ? pHome : ".";
    return strHome + "/Documents/OrluneLog/Student";
}

}  // namespace

void CStudentAppDelegate::ConfigureProcess() {
    if (COrluneIPCSettings::GetAsyncReplyTimeout() < limits::kHelperReplyTimeout) {
        COrluneIPCSettings::SetAsyncReplyTimeout(limits::kHelperReplyTimeout);
    }
}

void CStudentAppDelegate::PrepareDisplay() {
    LoadFontDatabase();
    CStudentDisplayLoss::Install();
}

CStudentAppDelegate::CStudentAppDelegate(CStudentAppSetup setup) : m_setup(std::move(setup)) {
    if (m_setup.strUserPreferencesPath.empty()) {
        m_setup.strUserPreferencesPath = CStudentPreferences::DefaultPath();
    }
    if (m_setup.strMachinePath.empty()) {
        m_setup.strMachinePath = COrluneMachineFile::GetPath();
    }
    if (m_setup.strLogFolder.empty()) {
        m_setup.strLogFolder = DefaultLogFolder();
    }
    m_spCenter = m_setup.hubSetup.spCenter ? m_setup.hubSetup.spCenter : COrluneNotificationCenter::defaultCenter();
    m_setup.hubSetup.spCenter = m_spCenter;
    if (!m_setup.hubSetup.spPreferences) {
        m_setup.hubSetup.spPreferences = std::make_shared<const CStudentPreferences>(m_setup.strUserPreferencesPath);
    }
    if (!m_setup.quitApplication) {
        m_setup.quitApplication = [] { QCoreApplication::quit(); };
    }
}

CStudentAppDelegate::~CStudentAppDelegate() {
    // A delegate dropped without quitting still stops the core.
    if (!m_bTerminated && m_spClassroomManager) {
        m_spClassroomManager->uninit();
    }
    m_pScriptService.reset();
    m_pStatusItem.reset();
}

void CStudentAppDelegate::init() {
    ORLUNE_GUARDED_VOID([&] {
        if (!CStudentLaunchSettings::RepairPreferences(m_setup.strUserPreferencesPath)) {
            LogWarning("StudentAppDelegate: the preferences could not be repaired in " +
                       m_setup.strUserPreferencesPath);
        }
        if (m_setup.bFileLogging) {
            const auto nLevel = CStudentLaunchSettings::LoggingLevel(m_setup.strUserPreferencesPath);
            m_bFileLoggingStarted = GetOrluneLogger()->StartFileLogging(
                static_cast<orlune::log_severity_level>(nLevel), m_setup.strLogFolder, limits::kLogFileBytes,
                limits::kLogFolderBytes, limits::kLogMinFreeBytes);
        }
        m_vecObservers.push_back(
            m_spCenter->addObserver(CStudentClassroomManager::kClassroomConnected, nullptr,
                                    [this](const COrluneNotification&) { setIconConnected(true); }));
        m_vecObservers.push_back(
            m_spCenter->addObserver(CStudentClassroomManager::kClassroomDisconnected, nullptr,
                                    [this](const COrluneNotification&) { setIconConnected(false); }));
        m_pScriptController = std::make_unique<CStudentScriptController>(
            m_spCenter, [this] { return m_pMainWindow.get(); },
            m_setup.featureStates.value_or(CStudentFeatureStates::FromSingletons()));
        m_pSignalRelay = std::make_unique<CStudentSignalRelay>([this](int nSignal) { onSignal(nSignal); });
        makeStatusItem();
    });
}

void CStudentAppDelegate::makeStatusItem() {
    m_strStatusItemImage = kDisconnectedImage;
    if (!m_setup.bTrayIcon) {
        return;
    }
    m_pStatusMenu = std::make_unique<QMenu>();
    m_pStatusMenu->addAction(QStringLiteral("Preferences…"), this, [this] { showPreferences(); });
    {
#if defined(__SANITIZE_ADDRESS__)
        // Qt's check for a tray host on the bus builds the meta-object of the
        // StatusNotifierWatcher's introspection, with meta-types for its
        // signatures that Qt keeps for the life of the process and never
        // frees: at every exit LeakSanitizer would report them as ours.
        const __lsan::ScopedDisabler qtKeepsThese;
#endif
        m_pStatusItem = std::make_unique<QSystemTrayIcon>();
    }
    m_pStatusItem->setContextMenu(m_pStatusMenu.get());
    m_pStatusItem->setToolTip(QStringLiteral("Orlune Student"));
    connect(m_pStatusItem.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason eReason) {
        if (eReason == QSystemTrayIcon::Trigger || eReason == QSystemTrayIcon::DoubleClick) {
            bringToFront();
        }
    });
    setIconConnected(false);
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        LogWarning("StudentAppDelegate: no system tray yet; the status icon appears when one does");
    }
    m_pStatusItem->show();
}

void CStudentAppDelegate::applicationWillFinishLaunching() {
    ORLUNE_GUARDED_VOID([&] {
        if (!AllowMainWindow()) {
            m_pMainWindow.reset();
            return;
        }
        m_pMainWindow = std::make_unique<CStudentMainWindowController>(m_spCenter);
        if (m_pStatusMenu) {
            m_pStatusMenu->addAction(QStringLiteral("Show classrooms"), this, [this] { reopen(); });
        }
    });
}

void CStudentAppDelegate::applicationDidFinishLaunching() {
    ORLUNE_GUARDED_VOID([&] {
        m_bShuttingDown = false;
        if (m_setup.bFollowPower) {
            m_pPowerWatcher = std::make_unique<CStudentPowerWatcher>([this] { willShutDown(); });
            m_pPowerWatcher->Start(m_setup.strDisplay.value_or(qEnvironmentVariable("DISPLAY")));
        }
        if (m_pStatusMenu) {
            m_pStatusMenu->addSeparator();
            m_pStatusMenu->addAction(QStringLiteral("Quit"), this, [this] { requestQuit(); });
        }
        // Read once at launch: turning it on or off takes a new start. The
        // input is not authenticated, so the line is written at a level the
        // default logging level keeps: an administrator sees that it is on.
        if (COrluneMachineFile::RemoteInputEnabledOf(COrluneMachineFile::Load(m_setup.strMachinePath))) {
            m_setup.hubSetup.bRemoteInputEnabled = true;
            LogWarning("StudentAppDelegate: RemoteInputEnabled in " + m_setup.strMachinePath +
                       " turns the teacher's remote keyboard and mouse input on; it is not authenticated");
        }
        m_spClassroomManager = CStudentClassroomManager::Create(m_setup.hubSetup);
        if (m_pMainWindow) {
            m_pMainWindow->setAutoFillBackground(true);
            QPalette palette = m_pMainWindow->palette();
            palette.setColor(QPalette::Window, Qt::white);
            m_pMainWindow->setPalette(palette);
            m_pMainWindow->show();
        }
        configureIgnoringSignals();
        m_pMachineWatcher = std::make_unique<CStudentMachineFileWatcher>(QString::fromStdString(m_setup.strMachinePath),
                                                                         [this] { configureIgnoringSignals(); });
    });
}

bool CStudentAppDelegate::registerScripting(const QDBusConnection& bus) {
    m_pScriptService = std::make_unique<CStudentScriptService>(
        [this](const QString& strCode, const QString& strArgument) {
            return m_pScriptController ? m_pScriptController->performCommand(strCode, strArgument)
                                       : QVariant(QString());
        },
        [this] { reopen(); }, [this] { bringToFront(); });
    return m_pScriptService->Register(bus);
}

bool CStudentAppDelegate::applicationShouldTerminate() {
    const auto nType = CStudentLaunchSettings::StartupType(m_setup.strMachinePath);
    if (nType != 0) {
        return true;
    }
    return m_bShuttingDown;
}

void CStudentAppDelegate::applicationWillTerminate() {
    if (m_bTerminated) {
        return;
    }
    m_bTerminated = true;
    ORLUNE_GUARDED_VOID([&] {
        // The power watcher stays: termination may run inside its own slot.
        if (m_pPrefController) {
            m_pPrefController->appWillTerminate();
        }
        if (m_spClassroomManager) {
            m_spClassroomManager->uninit();
        }
        LogInfo("StudentAppDelegate: terminated");
        if (m_bFileLoggingStarted) {
            GetOrluneLogger()->StopFileLogging();
            m_bFileLoggingStarted = false;
        }
    });
}

bool CStudentAppDelegate::requestQuit() {
    if (m_bTerminated) {
        return true;
    }
    if (!applicationShouldTerminate()) {
        LogInfo("StudentAppDelegate: quit refused; with startup type 0 the application runs until log-out");
        return false;
    }
    applicationWillTerminate();
    m_setup.quitApplication();
    return true;
}

void CStudentAppDelegate::reopen() {
    if (m_pMainWindow) {
        m_pMainWindow->setVisible(true);
    }
    bringToFront();
}

void CStudentAppDelegate::bringToFront() {
    if (!m_pMainWindow) {
        return;
    }
    m_pMainWindow->show();
    m_pMainWindow->raise();
    m_pMainWindow->activateWindow();
}

void CStudentAppDelegate::showPreferences() {
    ORLUNE_GUARDED_VOID([&] {
        if (!m_pPrefController) {
            m_pPrefController = std::make_unique<CStudentPreferencesWindowController>();
            m_pPrefController->setStartupTypeChangedCallback([this] { configureIgnoringSignals(); });
        }
        if (m_pPrefController->isVisible()) {
            return;
        }
        m_pPrefController->showCentredOver(m_pMainWindow.get());
        m_pPrefController->windowDidPresent();
    });
}

void CStudentAppDelegate::setIconConnected(bool bConnected) {
    m_strStatusItemImage = bConnected ? kConnectedImage : kDisconnectedImage;
    if (m_pStatusItem) {
        m_pStatusItem->setIcon(QIcon(CStudentPictures::picture(bConnected ? QStringLiteral("user_connected")
                                                                          : QStringLiteral("user_not_connected"))));
    }
}

void CStudentAppDelegate::willShutDown() {
    WriteSystemLog("will shut down");
    m_bShuttingDown = true;
    requestQuit();
}

void CStudentAppDelegate::configureIgnoringSignals() {
    if (!m_pSignalRelay) {
        return;
    }
    const bool bWasCatching = m_pSignalRelay->IsCatching();
    const auto nType = CStudentLaunchSettings::StartupType(m_setup.strMachinePath);
    if (nType == 0) {
        m_pSignalRelay->Catch();
    } else {
        m_pSignalRelay->Release();
    }
    if (m_pSignalRelay->IsCatching() != bWasCatching) {
        LogInfo("StudentAppDelegate: startup type " + std::to_string(nType) + "; SIGTERM and SIGQUIT " +
                (m_pSignalRelay->IsCatching() ? "are ignored until log-out" : "end the application"));
    }
}

void CStudentAppDelegate::onSignal(int nSignal) {
    if (m_bShuttingDown) {
        LogInfo("StudentAppDelegate: signal " + std::to_string(nSignal) + " while shutting down; quitting");
        requestQuit();
        return;
    }
    if (const std::string strWhy = WhyThePackageEndsThisCopy(); !strWhy.empty()) {
        // Left as at power-off: the teacher sees the student leave.
        LogInfo("StudentAppDelegate: signal " + std::to_string(nSignal) + " and " + strWhy +
                "; leaving the classroom and quitting");
        m_bShuttingDown = true;
        requestQuit();
        return;
    }
    LogWarning("StudentAppDelegate: signal " + std::to_string(nSignal) +
               " ignored; with startup type 0 the application runs until log-out");
}

bool CStudentAppDelegate::AllowOpenEnrollmentConnection() const {
    return CStudentLaunchSettings::AllowOpenEnrollment(m_setup.strMachinePath);
}

}  // namespace orlune
