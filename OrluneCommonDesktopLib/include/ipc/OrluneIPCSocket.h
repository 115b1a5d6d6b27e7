#pragma once

#include <chrono>
#include <string>

// The sockets behind local-IPC services. A service named N is a Unix stream
// socket: the one systemd passed in under the name N (socket activation),
// else <run folder>/N, bound by the first process that takes the lock file
// <run folder>/N.lock and keeps it for as long as it serves.
namespace orlune::ipc {

// A file descriptor closed on destruction; moves only.
class CUniqueFd {
public:
    CUniqueFd() = default;
    explicit CUniqueFd(int nFd) : m_nFd(nFd) {}
    ~CUniqueFd() { Reset(); }
    CUniqueFd(CUniqueFd&& other) noexcept : m_nFd(other.Release()) {}
    CUniqueFd& operator=(CUniqueFd&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    CUniqueFd(const CUniqueFd&) = delete;
    CUniqueFd& operator=(const CUniqueFd&) = delete;

    int Get() const { return m_nFd; }
    bool Valid() const { return m_nFd >= 0; }
    int Release() {
        const int nFd = m_nFd;
        m_nFd = -1;
        return nFd;
    }
    void Reset(int nFd = -1);

private:
    int m_nFd = -1;
};

// A listening, non-blocking socket for the service, the lock that makes this
// process its only server and the run folder both are in (both invalid when
// systemd passed the socket). False and an ERROR line when the name is taken
// by a live server, the run folder or a folder on its way may be changed by
// another user, or the socket cannot be made; a stale socket file left by a
// dead server is replaced.
struct CListenSocket {
    CUniqueFd socket;
    CUniqueFd lock;
    CUniqueFd folder;
    bool bActivated = false;
};
bool OpenListenSocket(const std::string& strService, CListenSocket& result);
// Removes the socket file of a server that made it (not one systemd passed).
void RemoveSocketFile(const CListenSocket& listenSocket, const std::string& strService);

// A connected, blocking socket to the service whose server runs as the
// configured server user; invalid when there is none by the deadline.
CUniqueFd ConnectToService(const std::string& strService, std::chrono::steady_clock::time_point deadline);

// Milliseconds left until the deadline, at least 0, for poll().
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline);

}  // namespace orlune::ipc
