#include "OrlunePendingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "OrlunePasswordGenerator.h"

namespace {

constexpr const char* kTemporaryMark = ".tmp-";
constexpr std::size_t kTemporaryIdLength = 8;
constexpr const char* kTemporaryIdAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

[[noreturn]] void ThrowErrno(int error, const char* operation, const std::string& target) {
    throw std::system_error(error, std::system_category(), std::string(operation) + " " + target);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

COrlunePendingFile::COrlunePendingFile(const std::string& target, unsigned int nNewMode) : m_strTarget(target) {
    m_strPath = ReserveName(target, [&](const std::string& name) {
        m_nFd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, nNewMode & 07777);
        if (m_nFd >= 0) {
            return true;
        }
        if (errno != EEXIST) {
            ThrowErrno(errno, "cannot create a new file for", target);
        }
        return false;
    });
    if (m_nFd < 0) {
        ThrowErrno(EEXIST, "cannot create a new file for", target);
    }
    // A replacement keeps the permissions the old file had.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        ::fchmod(m_nFd, old.st_mode & 07777);
    }
}

void COrlunePendingFile::SetMode(unsigned int nMode) {
    // Flushed, the file is closed but still under its temporary name.
    const int result = m_nFd >= 0 ? ::fchmod(m_nFd, nMode & 07777) : ::chmod(m_strPath.c_str(), nMode & 07777);
    if (m_bCommitted || result != 0) {
        ThrowErrno(m_bCommitted ? EBADF : errno, "cannot set the permissions of a new file for", m_strTarget);
    }
}

COrlunePendingFile::~COrlunePendingFile() {
    if (m_nFd >= 0) {
        ::close(m_nFd);
    }
    if (!m_bCommitted && !m_strPath.empty()) {
        ::unlink(m_strPath.c_str());
    }
}

void COrlunePendingFile::Write(const std::string& text) {
    Write(text.data(), text.size());
}

void COrlunePendingFile::Write(const char* data, std::size_t size) {
    if (m_nFd < 0) {
        ThrowErrno(EBADF, "cannot write", m_strTarget);
    }
    std::size_t left = size;
    while (left > 0) {
        const ssize_t written = ::write(m_nFd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowErrno(errno, "cannot write", m_strTarget);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

void COrlunePendingFile::Flush() {
    if (m_nFd < 0) {
        return;
    }
    // Delayed allocation reports a full disk only here, so both results count.
    const int fd = m_nFd;
    m_nFd = -1;
    const bool bSynced = ::fsync(fd) == 0;
    const int syncError = errno;
    const bool bClosed = ::close(fd) == 0;
    if (!bSynced) {
        ThrowErrno(syncError, "cannot write", m_strTarget);
    }
    if (!bClosed) {
        ThrowErrno(errno, "cannot write", m_strTarget);
    }
}

void COrlunePendingFile::CommitAs(const std::string& path) {
    Flush();
    if (::rename(m_strPath.c_str(), path.c_str()) != 0) {
        ThrowErrno(errno, "cannot put in place", path);
    }
    m_bCommitted = true;
    // Without this the rename may not outlive a power cut; it is not a
    // failure of the replacement, which is already visible.
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

bool COrlunePendingFile::IsTemporaryName(const std::string& name, const std::string& suffix) {
    const std::size_t markLength = std::char_traits<char>::length(kTemporaryMark);
    const std::size_t tailLength = markLength + kTemporaryIdLength;
    if (name.size() <= tailLength + suffix.size()) {
        return false;
    }
    const std::size_t mark = name.size() - tailLength;
    if (name.compare(mark, markLength, kTemporaryMark) != 0 ||
        name.compare(mark - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::string alphabet = kTemporaryIdAlphabet;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(mark + markLength), name.end(),
                       [&](char c) { return alphabet.find(c) != std::string::npos; });
}

std::string COrlunePendingFile::CandidateName(const std::string& target) {
    COrlunePasswordGenerator generator;
    return target + kTemporaryMark + generator.GeneratePassword(kTemporaryIdLength, kTemporaryIdAlphabet);
}
