#include "ipc/OrluneIPCSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "ipc/OrluneIPCSettings.h"
#include "OrluneLogger.h"

namespace orlune::ipc {

namespace {

std::string SystemError() {
    return std::strerror(errno);
}

std::string SocketPath(const std::string& strService) {
    return COrluneIPCSettings::GetRunDirectory() + "/" + strService;
}

bool FillAddress(const std::string& strPath, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (strPath.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, strPath.c_str(), strPath.size() + 1);
    return true;
}

// The sockets systemd passed to this process, by name, each handed out once.
// Read once: the environment names them for this process id only.
std::mutex g_activationLock;
bool g_bActivationRead = false;
std::map<std::string, int> g_activated;

int TakeActivatedSocket(const std::string& strService) {
    std::lock_guard<std::mutex> lock(g_activationLock);
    if (!g_bActivationRead) {
        g_bActivationRead = true;
        char** ppNames = nullptr;
        const int nCount = ::sd_listen_fds_with_names(0, &ppNames);
        for (int i = 0; i < nCount; ++i) {
            const int nFd = SD_LISTEN_FDS_START + i;
            ::fcntl(nFd, F_SETFD, FD_CLOEXEC);
            if (ppNames != nullptr && ppNames[i] != nullptr &&
                ::sd_is_socket_unix(nFd, SOCK_STREAM, 1, nullptr, 0) > 0) {
                g_activated.emplace(ppNames[i], nFd);
            }
        }
        if (ppNames != nullptr) {
            for (int i = 0; i < nCount; ++i) {
                std::free(ppNames[i]);
            }
            std::free(ppNames);
        }
    }
    const auto it = g_activated.find(strService);
    if (it == g_activated.end()) {
        return -1;
    }
    const int nFd = it->second;
    g_activated.erase(it);
    return nFd;
}

// Whether the folder open as nFd may hold this service's files. The run
// folder must belong to this service's user and be writable by nobody else;
// a folder on its way may also belong to root, and be writable by others when
// root's sticky bit keeps them from moving or removing names not their own
// (so the folder below it stays put).
bool IsOwnedFolder(int nFd, bool bRunFolder, std::string& strWhy) {
    struct stat info {};
    if (::fstat(nFd, &info) != 0) {
        strWhy = "cannot read it: " + SystemError();
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        strWhy = "not a folder (a link?)";
        return false;
    }
    if (info.st_uid != ::geteuid() && (bRunFolder || info.st_uid != 0)) {
        strWhy = "it belongs to uid " + std::to_string(info.st_uid) + ", not to this service's user";
        return false;
    }
    const bool bRootSticky = !bRunFolder && info.st_uid == 0 && (info.st_mode & S_ISVTX) != 0;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !bRootSticky) {
        strWhy = "others may write to it";
        return false;
    }
    return true;
}

// The socket file is made by root in a folder the tests may choose: a folder
// on the way that someone else owns or may write to would let them swap the
// names in it (a planted link that root then follows, or another folder in
// its place). So the path is walked from the root one name at a time,
// following no link, each folder checked as it is opened, and the run folder
// (made when missing) is then used through its descriptor. It must belong to
// this service's user and be writable by nobody else.
CUniqueFd OpenRunFolder(const std::string& strFolder, std::string& strWhy) {
    if (strFolder.empty() || strFolder.front() != '/') {
        strWhy = "not an absolute path";
        return CUniqueFd();
    }
    std::vector<std::string> names;
    for (std::size_t nStart = 0; nStart < strFolder.size();) {
        const std::size_t nEnd = std::min(strFolder.find('/', nStart), strFolder.size());
        const std::string strName = strFolder.substr(nStart, nEnd - nStart);
        if (strName == "..") {
            strWhy = "the path holds \"..\"";
            return CUniqueFd();
        }
        if (!strName.empty() && strName != ".") {
            names.push_back(strName);
        }
        nStart = nEnd + 1;
    }
    if (names.empty()) {
        strWhy = "the root folder itself";
        return CUniqueFd();
    }
    CUniqueFd current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string strWalked = "/";
    if (!current.Valid()) {
        strWhy = "cannot open /: " + SystemError();
        return CUniqueFd();
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool bLast = i + 1 == names.size();
        if (std::string strProblem; !IsOwnedFolder(current.Get(), false, strProblem)) {
            strWhy = strWalked + " on its way: " + strProblem;
            return CUniqueFd();
        }
        if (bLast && ::mkdirat(current.Get(), names[i].c_str(), 0755) != 0 && errno != EEXIST) {
            strWhy = "cannot make it: " + SystemError();
            return CUniqueFd();
        }
        CUniqueFd next(::openat(current.Get(), names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        strWalked += (strWalked.size() > 1 ? "/" : "") + names[i];
        if (!next.Valid()) {
            strWhy = "cannot open " + strWalked + " as a folder (a link?): " + SystemError();
            return CUniqueFd();
        }
        current = std::move(next);
    }
    if (!IsOwnedFolder(current.Get(), true, strWhy)) {
        return CUniqueFd();
    }
    return current;
}

// Binds with the mode every local user needs to connect (0666), given by the
// umask at bind time rather than by a chmod of the path afterwards, which
// would follow whatever the path names by then. The umask belongs to the
// whole process, so it is changed only in a thread that first stops sharing
// it: no file another thread makes meanwhile gets this mask.
bool BindWithMode0666(int nSocket, const sockaddr_un& address, int& nError) {
    bool bBound = false;
    nError = 0;
    std::thread([&] {
        if (::unshare(CLONE_FS) != 0) {
            nError = errno;
            return;
        }
        ::umask(0111);
        bBound = ::bind(nSocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        nError = bBound ? 0 : errno;
    }).join();
    return bBound;
}

}  // namespace

void CUniqueFd::Reset(int nFd) {
    if (m_nFd >= 0) {
        ::close(m_nFd);
    }
    m_nFd = nFd;
}

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        return 0;
    }
    return left.count() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left.count());
}

bool OpenListenSocket(const std::string& strService, CListenSocket& result) {
    const std::string strContext = "OpenListenSocket - " + strService + ": ";
    if (!COrluneIPCSettings::IsValidServiceName(strService)) {
        orlune::LogError(strContext + "not a valid service name.");
        return false;
    }
    if (const int nFd = TakeActivatedSocket(strService); nFd >= 0) {
        result.socket.Reset(nFd);
        result.bActivated = true;
        const int nFlags = ::fcntl(nFd, F_GETFL);
        ::fcntl(nFd, F_SETFL, nFlags | O_NONBLOCK);
        return true;
    }

    const std::string strFolder = COrluneIPCSettings::GetRunDirectory();
    std::string strWhy;
    CUniqueFd folder = OpenRunFolder(strFolder, strWhy);
    if (!folder.Valid()) {
        orlune::LogError(strContext + "run folder " + strFolder + " refused: " + strWhy + ".");
        return false;
    }
    const std::string strPath = SocketPath(strService);
    sockaddr_un address{};
    if (!FillAddress(strPath, address)) {
        orlune::LogError(strContext + "socket path too long: " + strPath);
        return false;
    }
    CUniqueFd lock(
        ::openat(folder.Get(), (strService + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.Valid()) {
        orlune::LogError(strContext + "cannot open the lock file: " + SystemError());
        return false;
    }
    if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        orlune::LogError(strContext + "another process already serves this name.");
        return false;
    }
    // Holding the lock, any socket file left there belongs to a server that ended.
    if (::unlinkat(folder.Get(), strService.c_str(), 0) != 0 && errno != ENOENT) {
        orlune::LogError(strContext + "cannot remove the old socket: " + SystemError());
        return false;
    }
    CUniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.Valid()) {
        orlune::LogError(strContext + "cannot make a socket: " + SystemError());
        return false;
    }
    // Every local user may connect; each request is checked by its peer's
    // credentials. The socket is bound by its whole path, as clients and
    // tools see it: no other user can change a folder on that path.
    if (int nError = 0; !BindWithMode0666(socket.Get(), address, nError)) {
        orlune::LogError(strContext + "cannot bind " + strPath + ": " + std::strerror(nError));
        return false;
    }
    if (::listen(socket.Get(), SOMAXCONN) != 0) {
        orlune::LogError(strContext + "cannot listen on " + strPath + ": " + SystemError());
        ::unlinkat(folder.Get(), strService.c_str(), 0);
        return false;
    }
    result.socket = std::move(socket);
    result.lock = std::move(lock);
    result.folder = std::move(folder);
    result.bActivated = false;
    return true;
}

void RemoveSocketFile(const CListenSocket& listenSocket, const std::string& strService) {
    if (listenSocket.folder.Valid()) {
        ::unlinkat(listenSocket.folder.Get(), strService.c_str(), 0);
    }
}

CUniqueFd ConnectToService(const std::string& strService, std::chrono::steady_clock::time_point deadline) {
    if (!COrluneIPCSettings::IsValidServiceName(strService)) {
        return CUniqueFd();
    }
    sockaddr_un address{};
    if (!FillAddress(SocketPath(strService), address)) {
        return CUniqueFd();
    }
    CUniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.Valid()) {
        return CUniqueFd();
    }
    // A full backlog refuses at once (EAGAIN): try again until the deadline.
    while (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        if ((errno != EAGAIN && errno != EINTR) || MillisecondsUntil(deadline) == 0) {
            return CUniqueFd();
        }
        ::poll(nullptr, 0, std::min(10, MillisecondsUntil(deadline)));
    }
    struct ucred cred {};
    socklen_t nLength = sizeof(cred);
    if (::getsockopt(socket.Get(), SOL_SOCKET, SO_PEERCRED, &cred, &nLength) != 0) {
        return CUniqueFd();
    }
    if (cred.uid != COrluneIPCSettings::GetServerUid()) {
        orlune::LogWarning("ConnectToService - " + strService + ": the server runs as uid " + std::to_string(cred.uid) +
                           ", not as " + std::to_string(COrluneIPCSettings::GetServerUid()) + "; not used.");
        return CUniqueFd();
    }
    const int nFlags = ::fcntl(socket.Get(), F_GETFL);
    ::fcntl(socket.Get(), F_SETFL, nFlags & ~O_NONBLOCK);
    return socket;
}

}  // namespace orlune::ipc
