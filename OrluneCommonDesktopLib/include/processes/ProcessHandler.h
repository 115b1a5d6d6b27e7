#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// Looks processes up in /proc: which ones run a given program, for which
// user (the real user id). A process that ends during the scan is skipped.
//
// A process runs a program when its executable is the program's file: the
// same device and inode as the file at the program's path now, named by
// that file's real path, and the process sees the system's files (its mount
// namespace is that of process 1, of the service manager that started this
// process, or this process's own). Another user can neither put a file of
// theirs at the program's path in the system's files nor enter those
// namespaces; in a mount namespace of their own (a user namespace makes one)
// a path names whatever they mount there, so the text of /proc/<pid>/exe
// proves nothing and such a process is never taken for the program.
// Any thread; no state.
class ProcessHandler {
public:
    // Ids of the processes that run strExecutable, optionally only those of
    // one user, in ascending order.
    static std::vector<pid_t> GetPidsOf(const std::string& strExecutable, std::optional<uid_t> nUid = std::nullopt);
    // The first such process of the user, none when there is none.
    static std::optional<pid_t> GetProcessForUser(const std::string& strExecutable, uid_t nUid);
    // Ids of the processes that still run a former file of strExecutable: one
    // unlinked since they started (a package upgrade replaces the file by a
    // new one, the running processes keep the old), on the file system of
    // the file there now, seen in the system's mount namespace. Nothing says
    // where such a file came from, so they are never taken for copies of
    // strExecutable.
    static std::vector<pid_t> GetPidsOfReplaced(const std::string& strExecutable,
                                                std::optional<uid_t> nUid = std::nullopt);
    // True when the process runs strExecutable now (see above); false when
    // it has gone or cannot be looked at.
    static bool RunsExecutable(pid_t nPid, const std::string& strExecutable);
    // The real user id of a process; none when it has gone.
    static std::optional<uid_t> GetRealUid(pid_t nPid);
    // A pidfd naming the process (the caller closes it); -1 when it has gone.
    static int OpenPidFd(pid_t nPid);
    // Sends nSignal through a pidfd (0 only asks whether the process lives);
    // false when the fd is not valid or the process has ended.
    static bool SignalPidFd(int nPidFd, int nSignal);

private:
    // The processes that run the program (or a former file of it) now.
    static std::vector<pid_t> GetPidsRunning(const std::string& strExecutable, bool bReplaced,
                                             std::optional<uid_t> nUid);
};
