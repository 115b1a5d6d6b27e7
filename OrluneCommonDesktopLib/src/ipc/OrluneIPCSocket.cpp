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

// The socket file is made by root in a folder the tests may choose: a folder
// that someone else owns or may write to would let them swap the names in it
// (a planted link that root then follows).
bool IsSafeRunFolder(const std::string& strFolder, std::string& strWhy) {
    CUniqueFd folder(::open(strFolder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!folder.Valid() || ::fstat(folder.Get(), &info) != 0) {
        strWhy = "cannot open it as a folder: " + SystemError();
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        strWhy = "not a folder (a link?)";
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        strWhy = "it belongs to uid " + std::to_string(info.st_uid) + ", not to this service's user";
        return false;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        strWhy = "others may write to it";
        return false;
    }
    return true;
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
    if (::mkdir(strFolder.c_str(), 0755) != 0 && errno != EEXIST) {
        orlune::LogError(strContext + "cannot make " + strFolder + ": " + SystemError());
        return false;
    }
    if (std::string strWhy; !IsSafeRunFolder(strFolder, strWhy)) {
        orlune::LogError(strContext + "run folder " + strFolder + " refused: " + strWhy + ".");
        return false;
    }
    const std::string strPath = SocketPath(strService);
    sockaddr_un address{};
    if (!FillAddress(strPath, address)) {
        orlune::LogError(strContext + "socket path too long: " + strPath);
        return false;
    }
    CUniqueFd lock(::open((strPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.Valid()) {
        orlune::LogError(strContext + "cannot open the lock file: " + SystemError());
        return false;
    }
    if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        orlune::LogError(strContext + "another process already serves this name.");
        return false;
    }
    // Holding the lock, any socket file left there belongs to a server that ended.
    if (::unlink(strPath.c_str()) != 0 && errno != ENOENT) {
        orlune::LogError(strContext + "cannot remove the old socket: " + SystemError());
        return false;
    }
    CUniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.Valid()) {
        orlune::LogError(strContext + "cannot make a socket: " + SystemError());
        return false;
    }
    // Every local user may connect; each request is checked by its peer's credentials.
    if (int nError = 0; !BindWithMode0666(socket.Get(), address, nError)) {
        orlune::LogError(strContext + "cannot bind " + strPath + ": " + std::strerror(nError));
        return false;
    }
    if (::listen(socket.Get(), SOMAXCONN) != 0) {
        orlune::LogError(strContext + "cannot listen on " + strPath + ": " + SystemError());
        ::unlink(strPath.c_str());
        return false;
    }
    result.socket = std::move(socket);
    result.lock = std::move(lock);
    result.bActivated = false;
    return true;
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
