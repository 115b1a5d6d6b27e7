#include "TeacherAppDelegate.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QSocketNotifier>

#include <csignal>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "TeacherNotifications.h"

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

TeacherAppDelegate::~TeacherAppDelegate() = default;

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
        m_pClassroomManager = TeacherClassroomManager::Create(m_settings.hub);
    });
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
