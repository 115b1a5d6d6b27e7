#include "processes/ProcessHandler.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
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

std::string ProcPath(pid_t nPid, const char* pszEntry) {
    return "/proc/" + std::to_string(nPid) + "/" + pszEntry;
}

// A file as the kernel names it: device and inode.
struct CFileId {
    dev_t nDevice = 0;
    ino_t nInode = 0;
    bool operator==(const CFileId&) const = default;
};

std::optional<CFileId> FileId(const std::string& strPath) {
    struct stat info {};
    if (::stat(strPath.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return CFileId{info.st_dev, info.st_ino};
}

std::optional<std::string> ReadLink(const std::string& strPath) {
    char buffer[4097];
    const ssize_t nLength = ::readlink(strPath.c_str(), buffer, sizeof(buffer));
    if (nLength <= 0 || static_cast<std::size_t>(nLength) >= sizeof(buffer)) {
        return std::nullopt;
    }
    return std::string(buffer, static_cast<std::size_t>(nLength));
}

// What a process must show to run the program, read once per look.
struct CProgram {
    // The link text of /proc/<pid>/exe.
    std::string strLink;
    // The program's file; for a former file, its directory (same file system).
    std::optional<CFileId> file;
    bool bReplaced = false;
    // The system's mount namespaces, where the users' sessions run: process
    // 1's and that of the service manager that started this process (its
    // parent); and this process's own (a confined service has one of its
    // own, a process that may not look at others only its own).
    std::optional<CFileId> initMounts;
    std::optional<CFileId> parentMounts;
    std::optional<CFileId> ownMounts;

    CProgram(const std::string& strExecutable, bool bFormer)
        : bReplaced(bFormer),
          initMounts(FileId("/proc/1/ns/mnt")),
          parentMounts(FileId(ProcPath(::getppid(), "ns/mnt"))),
          ownMounts(FileId("/proc/self/ns/mnt")) {
        const std::string strReal = RealPath(strExecutable);
        // The kernel names a program whose file was unlinked after the start this way.
        strLink = bReplaced ? strReal + " (deleted)" : strReal;
        file = FileId(bReplaced ? std::filesystem::path(strReal).parent_path().string() : strReal);
    }
};

// The link first: reading it is cheapest, and most processes differ there.
bool Runs(pid_t nPid, const CProgram& program) {
    if (!program.file || ReadLink(ProcPath(nPid, "exe")) != program.strLink) {
        return false;
    }
    const auto running = FileId(ProcPath(nPid, "exe"));
    if (!running || (program.bReplaced ? running->nDevice != program.file->nDevice : *running != *program.file)) {
        return false;
    }
    const auto mounts = FileId(ProcPath(nPid, "ns/mnt"));
    return mounts && (mounts == program.initMounts || mounts == program.parentMounts || mounts == program.ownMounts);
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
    return GetPidsRunning(strExecutable, false, nUid);
}

std::vector<pid_t> ProcessHandler::GetPidsOfReplaced(const std::string& strExecutable, std::optional<uid_t> nUid) {
    return GetPidsRunning(strExecutable, true, nUid);
}

bool ProcessHandler::RunsExecutable(pid_t nPid, const std::string& strExecutable) {
    return Runs(nPid, CProgram(strExecutable, false));
}

std::vector<pid_t> ProcessHandler::GetPidsRunning(const std::string& strExecutable, bool bReplaced,
                                                  std::optional<uid_t> nUid) {
    std::vector<pid_t> pids;
    const CProgram program(strExecutable, bReplaced);
    std::unique_ptr<DIR, CDirClose> proc(::opendir("/proc"));
    if (!proc || !program.file) {
        return pids;
    }
    while (const dirent* pEntry = ::readdir(proc.get())) {
        const auto nPid = ParsePid(pEntry->d_name);
        if (!nPid || !Runs(*nPid, program)) {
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
