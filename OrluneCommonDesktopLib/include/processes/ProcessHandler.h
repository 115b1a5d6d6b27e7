#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// Looks processes up in /proc: which ones run a given program, for which
// user (the real user id). A process that ends during the scan is skipped.
// Any thread; no state.
class ProcessHandler {
public:
    // Ids of the processes whose executable is strExecutable (compared with
    // its real path), optionally only those of one user, in ascending order.
    static std::vector<pid_t> GetPidsOf(const std::string& strExecutable, std::optional<uid_t> nUid = std::nullopt);
    // The first such process of the user, none when there is none.
    static std::optional<pid_t> GetProcessForUser(const std::string& strExecutable, uid_t nUid);
    // Ids of the processes that still run a former file of strExecutable: one
    // unlinked since they started (a package upgrade replaces the file by a
    // new one, the running processes keep the old). Nothing says where such a
    // file came from, so they are never taken for copies of strExecutable.
    static std::vector<pid_t> GetPidsOfReplaced(const std::string& strExecutable,
                                                std::optional<uid_t> nUid = std::nullopt);
    // The real user id of a process; none when it has gone.
    static std::optional<uid_t> GetRealUid(pid_t nPid);
    // A pidfd naming the process (the caller closes it); -1 when it has gone.
    static int OpenPidFd(pid_t nPid);
    // Sends nSignal through a pidfd (0 only asks whether the process lives);
    // false when the fd is not valid or the process has ended.
    static bool SignalPidFd(int nPidFd, int nSignal);

private:
    // Processes whose /proc/<pid>/exe link reads exactly strLink.
    static std::vector<pid_t> GetPidsWithLink(const std::string& strLink, std::optional<uid_t> nUid);
};
