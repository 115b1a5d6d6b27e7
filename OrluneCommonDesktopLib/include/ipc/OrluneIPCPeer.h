#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The process at the other end of a local-IPC connection, as the kernel
// recorded it when the connection was made (SO_PEERCRED), plus a pidfd taken
// at once so the process id cannot silently come to mean another process:
// every question about the process is answered only while the pidfd still
// names a living process.
// Made on the listener's thread; afterwards only read, from any thread.
class COrluneIPCPeer {
public:
    // Credentials of the connected socket's peer; none when the kernel gives none.
    static std::shared_ptr<COrluneIPCPeer> FromSocket(int nSocket);
    // For tests of code that only reads the credentials.
    COrluneIPCPeer(pid_t nPid, uid_t nUid, gid_t nGid, int nPidFd);
    ~COrluneIPCPeer();
    COrluneIPCPeer(const COrluneIPCPeer&) = delete;
    COrluneIPCPeer& operator=(const COrluneIPCPeer&) = delete;

    pid_t GetPid() const { return m_nPid; }
    uid_t GetUid() const { return m_nUid; }
    gid_t GetGid() const { return m_nGid; }

    // True while the process that connected is still running.
    bool IsAlive() const;
    // The path of the program the process runs now (/proc/<pid>/exe); none
    // when it cannot be read or the process has gone.
    std::optional<std::string> GetExecutablePath() const;
    // True when the process runs exactly the file at strPath (same file,
    // not deleted or replaced since it was started, in the system's mount
    // namespace: see ProcessHandler::RunsExecutable).
    bool RunsExecutable(const std::string& strPath) const;
    // The process's start time in clock ticks since boot (/proc/<pid>/stat),
    // which together with the id names it for an authority such as polkit.
    std::optional<std::uint64_t> GetStartTime() const;

private:
    pid_t m_nPid;
    uid_t m_nUid;
    gid_t m_nGid;
    int m_nPidFd;
};
