#include "CStudentAppRemoval.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ipc/OrluneIPCSettings.h"
#include "processes/AppManager.h"
#include "processes/OrluneInstalledPaths.h"
#include "processes/ProcessHandler.h"

namespace {

struct CCopy {
    pid_t nPid;
    int nFd;
    bool bEnded = false;
};

void Say(const std::string& strLine) {
    std::printf("%s\n", strLine.c_str());
    std::fflush(stdout);
}

}  // namespace

std::string CStudentAppRemoval::MarkPath() {
    return COrluneIPCSettings::GetRunDirectory() + "/" + orlune::kStudentRemovalMark;
}

std::vector<pid_t> CStudentAppRemoval::FindCopies() {
    const std::string strApp = AppManager::GetApplicationPath();
    std::vector<pid_t> pids = ProcessHandler::GetPidsOf(strApp);
    const std::vector<pid_t> replaced = ProcessHandler::GetPidsOfReplaced(strApp);
    pids.insert(pids.end(), replaced.begin(), replaced.end());
    std::sort(pids.begin(), pids.end());
    return pids;
}

int CStudentAppRemoval::EndAll(std::chrono::milliseconds grace) {
    const std::vector<pid_t> found = FindCopies();
    if (found.empty()) {
        return 0;
    }
    ::mkdir(COrluneIPCSettings::GetRunDirectory().c_str(), 0755);
    const std::string strMark = MarkPath();
    ::unlink(strMark.c_str());
    const int nMark = ::open(strMark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (nMark >= 0) {
        ::close(nMark);
    }
    std::vector<CCopy> pinned;
    for (const pid_t nPid : found) {
        const int nFd = ProcessHandler::OpenPidFd(nPid);
        if (nFd >= 0) {
            pinned.push_back({nPid, nFd, false});
        }
    }
    // Pinned first, then looked for again: each id still names a copy.
    const std::vector<pid_t> still = FindCopies();
    std::vector<CCopy> copies;
    for (const auto& copy : pinned) {
        if (std::binary_search(still.begin(), still.end(), copy.nPid) &&
            ProcessHandler::SignalPidFd(copy.nFd, SIGTERM)) {
            copies.push_back(copy);
            Say("asked the student application (pid " + std::to_string(copy.nPid) + ") to end");
        } else {
            ::close(copy.nFd);
        }
    }
    // A pidfd turns readable once its process has ended.
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        std::vector<pollfd> waits;
        for (const auto& copy : copies) {
            if (!copy.bEnded) {
                waits.push_back({copy.nFd, POLLIN, 0});
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (waits.empty() || left.count() <= 0 ||
            ::poll(waits.data(), waits.size(), static_cast<int>(left.count())) < 0) {
            break;
        }
        for (const auto& wait : waits) {
            if ((wait.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                for (auto& copy : copies) {
                    copy.bEnded = copy.bEnded || copy.nFd == wait.fd;
                }
            }
        }
    }
    int nKilled = 0;
    for (auto& copy : copies) {
        if (!copy.bEnded && ProcessHandler::SignalPidFd(copy.nFd, SIGKILL)) {
            Say("killed the student application (pid " + std::to_string(copy.nPid) + "): it did not end within " +
                std::to_string(grace.count() / 1000) + " s");
            ++nKilled;
        }
        ::close(copy.nFd);
    }
    ::unlink(strMark.c_str());
    return nKilled;
}
