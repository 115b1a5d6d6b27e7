#include "processes/ProcessHandler.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

std::optional<pid_t> ParsePid(const char* pszName) {
    pid_t nPid = 0;
    const char* pEnd = pszName;
    while (*pEnd != '\0') {
        ++pEnd;
    }
    const auto [pStop, error] = std::from_chars(pszName, pEnd, nPid);
    if (error != std::errc() || pStop != pEnd || nPid <= 0) {
        return std::nullopt;
    }
    return nPid;
}

struct CDirClose {
    void operator()(DIR* pDir) const { ::closedir(pDir); }
};

std::string RealPath(const std::string& strPath) {
    std::unique_ptr<char, decltype(&::free)> real(::realpath(strPath.c_str(), nullptr), &::free);
    return real ? std::string(real.get()) : strPath;
}

}  // namespace

std::optional<uid_t> ProcessHandler::GetRealUid(pid_t nPid) {
    std::ifstream status("/proc/" + std::to_string(nPid) + "/status");
    std::string strLine;
    while (std::getline(status, strLine)) {
        if (strLine.rfind("Uid:", 0) == 0) {
            std::istringstream fields(strLine.substr(4));
            unsigned long nUid = 0;
            if (fields >> nUid) {
                return static_cast<uid_t>(nUid);
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::vector<pid_t> ProcessHandler::GetPidsOf(const std::string& strExecutable, std::optional<uid_t> nUid) {
    return GetPidsWithLink(RealPath(strExecutable), nUid);
}

std::vector<pid_t> ProcessHandler::GetPidsOfReplaced(const std::string& strExecutable, std::optional<uid_t> nUid) {
    // The kernel names a program whose file was unlinked after the start this way.
    return GetPidsWithLink(RealPath(strExecutable) + " (deleted)", nUid);
}

std::vector<pid_t> ProcessHandler::GetPidsWithLink(const std::string& strWanted, std::optional<uid_t> nUid) {
    std::vector<pid_t> pids;
    std::unique_ptr<DIR, CDirClose> proc(::opendir("/proc"));
    if (!proc) {
        return pids;
    }
    while (const dirent* pEntry = ::readdir(proc.get())) {
        const auto nPid = ParsePid(pEntry->d_name);
        if (!nPid) {
            continue;
        }
        char buffer[4097];
        const std::string strLink = "/proc/" + std::string(pEntry->d_name) + "/exe";
        const ssize_t nLength = ::readlink(strLink.c_str(), buffer, sizeof(buffer));
        if (nLength <= 0 || static_cast<std::size_t>(nLength) >= sizeof(buffer) ||
            std::string(buffer, static_cast<std::size_t>(nLength)) != strWanted) {
            continue;
        }
        if (nUid && GetRealUid(*nPid) != nUid) {
            continue;
        }
        pids.push_back(*nPid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

std::optional<pid_t> ProcessHandler::GetProcessForUser(const std::string& strExecutable, uid_t nUid) {
    const auto pids = GetPidsOf(strExecutable, nUid);
    if (pids.empty()) {
        return std::nullopt;
    }
    return pids.front();
}

// Through syscall(2): the C library's declarations of these lack C linkage
// for C++ callers in this Debian release.
int ProcessHandler::OpenPidFd(pid_t nPid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, nPid, 0));
}

bool ProcessHandler::SignalPidFd(int nPidFd, int nSignal) {
    return nPidFd >= 0 && ::syscall(SYS_pidfd_send_signal, nPidFd, nSignal, nullptr, 0) == 0;
}
