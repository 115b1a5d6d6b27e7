#include "app/TeacherAppDelegate.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QSocketNotifier>

#include <csignal>

#include "classrooms/AddClassroomWindowController.h"
#include "classrooms/ClassroomManagerWindowController.h"
#include "browser/NetworkBrowserViewController.h"
#include "FontDatabaseLoad.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "grid/StudentCollectionController.h"
#include "keypad/TeacherHIDManager.h"
#include "liveview/TeacherLiveViewManager.h"
#include "mainwindow/TeacherMainWindowController.h"
#include "mainwindow/TeacherMainWindowBrowserHost.h"
#include "mainwindow/TeacherMainWindowGridHost.h"
#include "displays/TeacherSelectDisplayController.h"
#include "hub/TeacherNotifications.h"
#include "scripting/TeacherScriptService.h"
#include "scripting/TeacherScriptingCommands.h"

namespace orlune {

namespace tn = teacher_notifications;

namespace {

// The signal handler's only work: one byte into this pipe.
int g_nSignalPipe[2] = {-1, -1};

void OnQuitSignal(int /*nSignal*/) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t nWritten = ::write(g_nSignalPipe[1], &byte, 1);
}

}  // namespace

TeacherAppDelegate::TeacherAppDelegate(CSettings settings) : m_settings(std::move(settings)) {}

TeacherAppDelegate::~TeacherAppDelegate() {
    m_pScriptService.reset();
    if (m_bKeypadWatched)
        TeacherHIDManager::uninitialize();
    m_upMainWindow.reset();
}

void TeacherAppDelegate::applicationDidFinishLaunching() {
    ORLUNE_GUARDED_VOID([&] {
        auto& spPreferences = m_settings.hub.spPreferences;
        if (spPreferences) {
            spPreferences->RepairAtLaunch();
        }
        if (m_settings.bFileLogging) {
            std::string strFolder = m_settings.strLogFolder;
            if (strFolder.empty()) {
                strFolder = (QDir::homePath() + "/Documents").toStdString() + "/OrluneLog/Teacher";
            }
            const auto nLevel =
                spPreferences ? spPreferences->GetCheckedInteger(CTeacherPreferences::kLoggingLevel) : 2;
            m_bLoggingStarted = GetOrluneLogger()->StartFileLogging(static_cast<log_severity_level>(nLevel), strFolder,
                                                                    0xA00000, 0x3200000, 0x6400000);
        }
        if (!m_settings.hub.spCenter) {
            m_settings.hub.spCenter = COrluneNotificationCenter::defaultCenter();
        }
        // Without a main window, the delegate keeps the last classroom state
        // it was told, which is what the quit asks.
        m_tokenState = m_settings.hub.spCenter->addObserver(
            tn::kClassroomStateChanged, nullptr, [this](const COrluneNotification& notification) {
                m_nClassroomState = notification.mapInfo.value(tn::kClassroomState).toInt();
            });
        if (!m_settings.hub.demoWindowOrigin) {
            // A showcase opens below the toolbar, so the toolbar stays in reach.
            m_settings.hub.demoWindowOrigin = [this]() -> std::optional<QPoint> {
                if (!m_pMainWindow)
                    return std::nullopt;
                return m_pMainWindow->showcaseWindowOrigin();
            };
        }
        m_pClassroomManager = TeacherClassroomManager::Create(m_settings.hub);
        if (m_settings.windows.bEnabled) {
            LoadFontDatabase();
            makeWindows();
        }
        // A quit that came while the first classroom was asked for ends here.
        if (m_bTerminating)
            return;
        m_pScriptController = std::make_unique<TeacherScriptController>(m_settings.countDisplays);
        m_pScriptController->setClassroomActionsDelegate(m_pClassroomManager);
        m_pScriptController->setClassroomManagerDelegate(m_pClassroomManager);
        m_pScriptController->setMainWindowController(m_pMainWindow.data());
        if (m_settings.bKeypad && m_pMainWindow) {
            QPointer<TeacherMainWindowController> pWindow = m_pMainWindow;
            m_bKeypadWatched = TeacherHIDManager::initializeWithBlock(
                                   [pWindow](int nKeyValue) {
                                       if (pWindow)
                                           pWindow->HIDKeyInput(nKeyValue);
                                   },
                                   m_settings.spKeypadDevices) != nullptr;
        }
        if (m_settings.scriptBus) {
            m_pScriptService = std::make_unique<TeacherScriptService>(
                [this](const QString& strCode, const std::optional<QString>& strArgument) {
                    return performScriptCommand(strCode, strArgument);
                });
            if (!m_pScriptService->Register(*m_settings.scriptBus))
                m_pScriptService.reset();
        }
    });
}

TeacherMainWindowController* TeacherAppDelegate::getMainWindowController() const {
    return m_pMainWindow.data();
}

void TeacherAppDelegate::makeWindows() {
    const auto& windows = m_settings.windows;
    const auto spCenter = m_settings.hub.spCenter;
    const auto spPreferences = m_settings.hub.spPreferences;
    std::weak_ptr<TeacherClassroomManager> wpHub = m_pClassroomManager;

    m_spGrid = StudentCollectionController::Create(spCenter);
    TeacherLiveViewManager::CDependencies liveView;
    liveView.spCenter = spCenter;
    std::weak_ptr<StudentCollectionController> wpGrid = m_spGrid;
    liveView.selectedMcsIds = [wpGrid] {
        std::vector<std::int16_t> vecIds;
        if (const auto spGrid = wpGrid.lock()) {
            for (const QVariant& student : spGrid->getSelectedStudentsInfo())
                vecIds.push_back(
                    static_cast<std::int16_t>(student.toMap().value(teacher_notifications::kStudentMCSId).toInt()));
        }
        return vecIds;
    };
    liveView.turnOff = [wpHub] {
        if (const auto spHub = wpHub.lock())
            spHub->setLiveViewActive(false);
    };
    liveView.validateVisibleItems = [this] {
        if (m_pMainWindow)
            m_pMainWindow->validateVisibleItems();
    };
    m_spLiveView = TeacherLiveViewManager::Create(std::move(liveView));

    TeacherMainWindowController::CDependencies deps;
    deps.spCenter = spCenter;
    deps.spGrid = m_spGrid;
    std::shared_ptr<NetworkBrowserViewController> spOwnBrowser;
    if (windows.makeBrowser) {
        deps.spBrowser = windows.makeBrowser();
    } else {
        spOwnBrowser = NetworkBrowserViewController::Create({spCenter, windows.spAlertPresenter, {}});
        deps.spBrowser = spOwnBrowser;
    }
    if (windows.makeDisplayChooser) {
        deps.spDisplayChooser = windows.makeDisplayChooser();
    } else {
        TeacherSelectDisplayController::CDependencies chooser;
        chooser.mainWindow = [this]() -> QWidget* { return m_pMainWindow.data(); };
        deps.spDisplayChooser = std::make_shared<TeacherSelectDisplayController>(std::move(chooser));
    }
    deps.makeAddClassroomWindow = windows.makeAddClassroomWindow;
    if (!deps.makeAddClassroomWindow) {
        deps.makeAddClassroomWindow = [spCenter, spPresenter = windows.spAlertPresenter] {
            return std::make_shared<AddClassroomWindowController>(
                EditClassroomViewController::CDependencies{spCenter, spPresenter});
        };
    }
    deps.makeClassroomManager = windows.makeClassroomManager;
    if (!deps.makeClassroomManager) {
        deps.makeClassroomManager = [spCenter, spPresenter = windows.spAlertPresenter,
                                     makeAdd = deps.makeAddClassroomWindow, help = m_settings.help] {
            ClassroomManagerWindowController::CDependencies manager;
            manager.spCenter = spCenter;
            manager.spAlertPresenter = spPresenter;
            manager.makeAddClassroomWindow = makeAdd;
            manager.help = help;
            return std::make_shared<ClassroomManagerWindowController>(std::move(manager));
        };
    }
    deps.spAlertPresenter = windows.spAlertPresenter;
    if (spPreferences) {
        deps.readDividerPosition = [spPreferences] {
            return spPreferences->GetReal(CTeacherPreferences::kMainWindowDividerPosition);
        };
        deps.writeDividerPosition = [spPreferences](double dPosition) {
            spPreferences->SetReal(CTeacherPreferences::kMainWindowDividerPosition, dPosition);
        };
    }
    deps.activateApplication = [this] {
        if (m_pMainWindow) {
            m_pMainWindow->show();
            m_pMainWindow->raise();
            m_pMainWindow->activateWindow();
        }
    };
    deps.showHelp = [this] { showCustomHelp(); };
    deps.quit = [this] { applicationShouldTerminate(); };
    const CTeacherBuildInfo& build = m_settings.hub.buildInfo;
    // The version the log and the packages name: "<short version>.<build>".
    deps.strVersion = QString::fromStdString(build.strShortVersion + "." + build.strBundleVersion);
    m_upMainWindow = std::make_unique<TeacherMainWindowController>(std::move(deps));
    m_pMainWindow = m_upMainWindow.get();
    m_spGrid->setHost(std::make_shared<TeacherMainWindowGridHost>(m_pMainWindow.data()));
    if (spOwnBrowser)
        spOwnBrowser->setHost(std::make_shared<TeacherMainWindowBrowserHost>(m_pMainWindow.data()));
    std::weak_ptr<TeacherLiveViewManager> wpLiveView = m_spLiveView;
    m_spGrid->setLiveViewSink(
        [wpLiveView](const QImage& image, std::int16_t nMcsId, const QString& strStudentId, const QString& strName) {
            if (const auto spLiveView = wpLiveView.lock())
                spLiveView->showImage(image, nMcsId, strStudentId, strName);
        });
    if (m_pClassroomManager)
        m_pClassroomManager->setLiveViewWindows(m_spLiveView);

    m_pMainWindow->setClassroomActionsDelegate(m_pClassroomManager);
    m_pMainWindow->setClassroomManagerDelegate(m_pClassroomManager);
    m_pMainWindow->show();
    m_pMainWindow->updateControlsFromPreferences();
    m_pMainWindow->openClassroom();
}

QVariant TeacherAppDelegate::performScriptCommand(const QString& strCode, const std::optional<QString>& strArgument) {
    return TeacherScriptingCommands::performDefaultImplementation(m_pScriptController.get(), strCode, strArgument);
}

void TeacherAppDelegate::showCustomHelp() {
    ORLUNE_GUARDED_VOID([&] { m_settings.help.open("TeacherAppDelegate showCustomHelp"); });
}

void TeacherAppDelegate::applicationShouldTerminate() {
    COrluneMainQueue::Post([this] { beginTerminationSync(false); });
}

void TeacherAppDelegate::beginTerminationSync(bool /*bForce*/) {
    if (m_bTerminating) {
        return;
    }
    m_bTerminating = true;
    ORLUNE_GUARDED_VOID([&] {
        if (!m_pClassroomManager) {
            COrluneMainQueue::Post([this] { continueTermination(); });
            return;
        }
        if (m_nClassroomState == eStarted || m_nClassroomState == eStarting) {
            m_pClassroomManager->stopClassroom();
        }
        if (m_pClassroomManager->isDemoStopped()) {
            COrluneMainQueue::Post([this] { continueTermination(); });
            return;
        }
        m_tokenDemoStopped = m_settings.hub.spCenter->addObserver(
            tn::kDemoStopped, nullptr, [this](const COrluneNotification&) { continueTermination(); });
        const auto bound = m_settings.demoStopBound;
        m_spDemoStopTimer = COrluneMainQueue::After(static_cast<int>(bound.count()), [this, bound] {
            LogWarning("TeacherAppDelegate - the demo display did not stop within " + std::to_string(bound.count()) +
                       " ms; stopping it");
            if (m_pClassroomManager) {
                m_pClassroomManager->demoStopped();
            }
            continueTermination();
        });
    });
}

void TeacherAppDelegate::continueTermination() {
    if (m_bTerminated) {
        return;
    }
    m_bTerminated = true;
    ORLUNE_GUARDED_VOID([&] {
        m_tokenDemoStopped.reset();
        if (m_spDemoStopTimer) {
            m_spDemoStopTimer->Cancel();
        }
        // Nothing may reach the hub from outside while it goes.
        m_pScriptService.reset();
        if (m_bKeypadWatched) {
            TeacherHIDManager::uninitialize();
            m_bKeypadWatched = false;
        }
        if (m_pMainWindow)
            m_pMainWindow->close();
        if (m_pClassroomManager) {
            m_pClassroomManager->uninit();
        }
        if (m_bLoggingStarted) {
            GetOrluneLogger()->StopFileLogging();
        }
    });
    if (m_settings.onTerminated) {
        m_settings.onTerminated();
    }
}

bool TeacherAppDelegate::InstallSignalHandlers() {
    if (g_nSignalPipe[0] < 0 && ::pipe2(g_nSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        LogError("TeacherAppDelegate::InstallSignalHandlers - cannot make the signal pipe");
        return false;
    }
    m_pSignalNotifier = std::make_unique<QSocketNotifier>(g_nSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(m_pSignalNotifier.get(), &QSocketNotifier::activated, [this] {
        char buffer[64];
        while (::read(g_nSignalPipe[0], buffer, sizeof(buffer)) > 0) {
        }
        applicationShouldTerminate();
    });
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

}  // namespace orlune
