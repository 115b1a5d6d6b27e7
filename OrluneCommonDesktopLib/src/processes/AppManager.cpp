#include "processes/AppManager.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>

#include <memory>
#include <mutex>

#include "processes/OrluneInstalledPaths.h"
#include "OrluneLogger.h"
#include "queue/OrluneMainQueue.h"
#include "processes/ProcessHandler.h"

namespace {

std::mutex g_launchSettingsLock;
std::vector<std::string> g_launchCommand = AppManager::DefaultLaunchCommand();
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

void AppManager::SetLaunchCommand(std::vector<std::string> command) {
    std::lock_guard<std::mutex> lock(g_launchSettingsLock);
    g_launchCommand = std::move(command);
}

std::vector<std::string> AppManager::GetLaunchCommand() {
    std::lock_guard<std::mutex> lock(g_launchSettingsLock);
    return g_launchCommand;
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
    g_killGrace = orlune::limits::kKillGrace;
    g_strApplicationPath = orlune::kStudentApplicationPath;
}

std::vector<std::string> AppManager::BuildLaunchCommand(const std::string& strUser) {
    if (!IsPlainUserName(strUser) || ::getpwnam(strUser.c_str()) == nullptr) {
        return {};
    }
    std::vector<std::string> command = GetLaunchCommand();
    for (auto& strArg : command) {
        for (std::size_t nAt = strArg.find("{user}"); nAt != std::string::npos; nAt = strArg.find("{user}", nAt)) {
            strArg.replace(nAt, 6, strUser);
            nAt += strUser.size();
        }
    }
    return command;
}

bool AppManager::StartApplicationForUser(const std::string& strUser) {
    const std::vector<std::string> command = BuildLaunchCommand(strUser);
    if (command.empty()) {
        orlune::LogWarning("AppManager::StartApplicationForUser - not a known user name; nothing started.");
        return false;
    }
    QStringList args;
    for (std::size_t i = 1; i < command.size(); ++i) {
        args << QString::fromStdString(command[i]);
    }
    if (!QProcess::startDetached(QString::fromStdString(command[0]), args)) {
        orlune::LogError("AppManager::StartApplicationForUser - cannot run " + command[0]);
        return false;
    }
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
