#include "system/StudentInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "OrluneLogger.h"

namespace orlune {

std::string CStudentInstanceLock::DefaultPath() {
    const char* pRuntime = std::getenv("XDG_RUNTIME_DIR");
    if (pRuntime == nullptr || pRuntime[0] != '/') {
        return {};
    }
    return std::string(pRuntime) + "/orlune-student.lock";
}

CStudentInstanceLock::~CStudentInstanceLock() {
    Release();
}

CStudentInstanceLock::EResult CStudentInstanceLock::Acquire(const std::string& strPath) {
    Release();
    if (strPath.empty()) {
        LogWarning("No runtime folder: the student application runs without its single-instance guard.");
        return EResult::eUnguarded;
    }
    const int nFd = ::open(strPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (nFd < 0) {
        LogWarning("Cannot open the single-instance lock " + strPath + " (" + std::strerror(errno) +
                   "): running unguarded.");
        return EResult::eUnguarded;
    }
    if (::flock(nFd, LOCK_EX | LOCK_NB) != 0) {
        const int nError = errno;
        ::close(nFd);
        if (nError == EWOULDBLOCK) {
            return EResult::eHeld;
        }
        LogWarning("Cannot lock " + strPath + " (" + std::strerror(nError) + "): running unguarded.");
        return EResult::eUnguarded;
    }
    m_nFd = nFd;
    return EResult::eAcquired;
}

void CStudentInstanceLock::Release() {
    if (m_nFd >= 0) {
        ::close(m_nFd);
        m_nFd = -1;
    }
}

}  // namespace orlune
