#include "processes/AppManager.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <mutex>

#include "processes/OrluneInstalledPaths.h"
#include "OrluneLogger.h"
#include "queue/OrluneMainQueue.h"
#include "processes/ProcessHandler.h"

namespace {

std::mutex g_launchSettingsLock;
std::vector<std::string> g_launchCommand = AppManager::DefaultLaunchCommand();
std::vector<std::string> g_resetCommand = AppManager::DefaultResetCommand();
std::chrono::milliseconds g_killGrace = orlune::limits::kKillGrace;
std::string g_strApplicationPath = orlune::kStudentApplicationPath;

bool IsPlainUserName(const std::string& strUser) {
    if (strUser.empty() || strUser.size() > 64 || strUser.front() == '-') {
        return false;
    }
    for (const char c : strUser) {
        const bool bAllowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                              c == '-' || c == '_';
        if (!bAllowed) {
            return false;
        }
    }
    return true;
}

// The command with every "{user}" replaced; empty when the name is refused.
std::vector<std::string> FillIn(std::vector<std::string> command, const std::string& strUser) {
    if (command.empty() || !IsPlainUserName(strUser) || ::getpwnam(strUser.c_str()) == nullptr) {
        return {};
    }
    for (auto& strArg : command) {
        for (std::size_t nAt = strArg.find("{user}"); nAt != std::string::npos; nAt = strArg.find("{user}", nAt)) {
            strArg.replace(nAt, 6, strUser);
            nAt += strUser.size();
        }
    }
    return command;
}

QStringList ArgumentsOf(const std::vector<std::string>& command) {
    QStringList args;
    for (std::size_t i = 1; i < command.size(); ++i) {
        args << QString::fromStdString(command[i]);
    }
    return args;
}

bool RunDetached(const std::vector<std::string>& command) {
    if (!QProcess::startDetached(QString::fromStdString(command[0]), ArgumentsOf(command))) {
        orlune::LogError("AppManager::StartApplicationForUser - cannot run " + command[0]);
        return false;
    }
    return true;
}

// A process pinned by a pidfd: signals reach the process that was found,
// never one that took its id after it ended.
class CPinnedProcess {
public:
    explicit CPinnedProcess(pid_t nPid) : m_nPid(nPid), m_nFd(ProcessHandler::OpenPidFd(nPid)) {}
    ~CPinnedProcess() {
        if (m_nFd >= 0) {
            ::close(m_nFd);
        }
    }
    CPinnedProcess(const CPinnedProcess&) = delete;
    CPinnedProcess& operator=(const CPinnedProcess&) = delete;
    bool Signal(int nSignal) const { return ProcessHandler::SignalPidFd(m_nFd, nSignal); }
    pid_t Pid() const { return m_nPid; }

private:
    pid_t m_nPid;
    int m_nFd;
};

}  // namespace

std::vector<std::string> AppManager::DefaultLaunchCommand() {
    return {"/usr/bin/systemctl", "--user", "--machine={user}@.host", "start", "orlune-student.service"};
}

std::vector<std::string> AppManager::DefaultResetCommand() {
    return {"/usr/bin/systemctl", "--user", "--machine={user}@.host", "reset-failed", "orlune-student.service"};
}

void AppManager::SetLaunchCommand(std::vector<std::string> command) {
    std::lock_guard<std::mutex> lock(g_launchSettingsLock);
    g_launchCommand = std::move(command);
}

std::vector<std::string> AppManager::GetLaunchCommand() {
    std::lock_guard<std::mutex> lock(g_launchSettingsLock);
    return g_launchCommand;
}

void AppManager::SetResetCommand(std::vector<std::string> command) {
    std::lock_guard<std::mutex> lock(g_launchSettingsLock);
    g_resetCommand = std::move(command);
}

void AppManager::SetKillGrace(std::chrono::milliseconds grace) {
    std::lock_guard<std::mutex> lock(g_launchSettingsLock);
    g_killGrace = grace;
}

void AppManager::SetApplicationPath(const std::string& strPath) {
    std::lock_guard<std::mutex> lock(g_launchSettingsLock);
    g_strApplicationPath = strPath;
}

std::string AppManager::GetApplicationPath() {
    std::lock_guard<std::mutex> lock(g_launchSettingsLock);
    return g_strApplicationPath;
}

void AppManager::ResetSettings() {
    std::lock_guard<std::mutex> lock(g_launchSettingsLock);
    g_launchCommand = DefaultLaunchCommand();
    g_resetCommand = DefaultResetCommand();
    g_killGrace = orlune::limits::kKillGrace;
    g_strApplicationPath = orlune::kStudentApplicationPath;
}

std::vector<std::string> AppManager::BuildLaunchCommand(const std::string& strUser) {
    return FillIn(GetLaunchCommand(), strUser);
}

bool AppManager::StartApplicationForUser(const std::string& strUser) {
    const std::vector<std::string> command = BuildLaunchCommand(strUser);
    if (command.empty()) {
        orlune::LogWarning("AppManager::StartApplicationForUser - not a known user name; nothing started.");
        return false;
    }
    return RunDetached(command);
}

bool AppManager::StartApplicationAfreshForUser(const std::string& strUser) {
    const std::vector<std::string> launch = BuildLaunchCommand(strUser);
    if (launch.empty()) {
        orlune::LogWarning("AppManager::StartApplicationForUser - not a known user name; nothing started.");
        return false;
    }
    std::vector<std::string> reset;
    {
        std::lock_guard<std::mutex> lock(g_launchSettingsLock);
        reset = g_resetCommand;
    }
    reset = FillIn(std::move(reset), strUser);
    if (reset.empty()) {
        return RunDetached(launch);
    }
    // Owned by the main loop from here: deleted once the launch followed.
    auto pOwned = std::make_unique<QProcess>();
    QProcess* pReset = pOwned.release();
    pReset->setProgram(QString::fromStdString(reset[0]));
    pReset->setArguments(ArgumentsOf(reset));
    pReset->setStandardInputFile(QProcess::nullDevice());
    pReset->setStandardOutputFile(QProcess::nullDevice());
    pReset->setStandardErrorFile(QProcess::nullDevice());
    // After finished, or errorOccurred on a failed start: once.
    const auto launchOnce = [pReset, launch, pLaunched = std::make_shared<bool>(false)] {
        if (*pLaunched) {
            return;
        }
        *pLaunched = true;
        RunDetached(launch);
        pReset->deleteLater();
    };
    QObject::connect(pReset, &QProcess::finished, pReset, launchOnce);
    QObject::connect(pReset, &QProcess::errorOccurred, pReset, [pReset, launchOnce](QProcess::ProcessError eError) {
        if (eError == QProcess::FailedToStart) {
            orlune::LogWarning("AppManager::StartApplicationForUser - cannot run " + pReset->program().toStdString() +
                               "; starting without it.");
            launchOnce();
        }
    });
    // A manager that does not answer: its question is ended, and the launch follows.
    QTimer::singleShot(static_cast<int>(orlune::limits::kResetCommandBound.count()), pReset, [pReset] {
        if (pReset->state() != QProcess::NotRunning) {
            orlune::LogWarning("AppManager::StartApplicationForUser - " + pReset->program().toStdString() +
                               " did not end in time; ended.");
            pReset->kill();
        }
    });
    pReset->start();
    return true;
}

namespace {

// SIGTERM to each of the user's processes now, SIGKILL to those still
// running once the grace has passed.
void EndPids(const std::vector<pid_t>& pids, uid_t nUid) {
    std::vector<std::shared_ptr<CPinnedProcess>> copies;
    for (const pid_t nPid : pids) {
        auto pCopy = std::make_shared<CPinnedProcess>(nPid);
        // Pinned first, then checked again: the id still names that user's copy.
        if (ProcessHandler::GetRealUid(nPid) == nUid && pCopy->Signal(SIGTERM)) {
            copies.push_back(std::move(pCopy));
        }
    }
    if (copies.empty()) {
        return;
    }
    std::chrono::milliseconds grace;
    {
        std::lock_guard<std::mutex> lock(g_launchSettingsLock);
        grace = g_killGrace;
    }
    orlune::COrluneMainQueue::After(static_cast<int>(grace.count()), [copies] {
        for (const auto& pCopy : copies) {
            if (pCopy->Signal(0)) {
                orlune::LogWarning("AppManager::KillAppForUser - pid " + std::to_string(pCopy->Pid()) +
                                   " did not end on SIGTERM; killed.");
                pCopy->Signal(SIGKILL);
            }
        }
    });
}

}  // namespace

void AppManager::KillAppForUser(uid_t nUid) {
    std::vector<pid_t> pids = ProcessHandler::GetPidsOf(GetApplicationPath(), nUid);
    const std::vector<pid_t> replaced = ProcessHandler::GetPidsOfReplaced(GetApplicationPath(), nUid);
    pids.insert(pids.end(), replaced.begin(), replaced.end());
    EndPids(pids, nUid);
}

void AppManager::EndProcess(pid_t nPid, uid_t nUid) {
    EndPids({nPid}, nUid);
}
