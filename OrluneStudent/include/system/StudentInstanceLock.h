#pragma once

#include <string>

namespace orlune {

// Keeps a second copy of the student application from starting in the same
// user session: an exclusive flock on a file in the user's runtime folder,
// held for the life of the object (and released by the kernel when the
// process dies, so a killed copy never blocks the next start).
class CStudentInstanceLock {
public:
    enum class EResult {
        eAcquired,  // this process is the only copy
        eHeld,      // another process holds the lock
        eUnguarded  // no lock file could be used: run without the guard
    };

    // $XDG_RUNTIME_DIR/orlune-student.lock; empty without a runtime folder.
    static std::string DefaultPath();

    CStudentInstanceLock() = default;
    ~CStudentInstanceLock();
    CStudentInstanceLock(const CStudentInstanceLock&) = delete;
    CStudentInstanceLock& operator=(const CStudentInstanceLock&) = delete;

    // An empty path gives eUnguarded.
    EResult Acquire(const std::string& strPath);
    void Release();

private:
    int m_nFd = -1;
};

}  // namespace orlune
