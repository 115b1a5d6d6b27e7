#include "OrluneTextFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "OrlunePasswordGenerator.h"

namespace orlune {

namespace {

[[noreturn]] void ThrowErrno(const char* what) {
    throw std::system_error(errno, std::system_category(), what);
}

// Owns the new file until it has been renamed over the target.
class CPendingFile {
public:
    explicit CPendingFile(const std::string& target) {
        COrlunePasswordGenerator generator;
        for (int attempt = 0; attempt < 16 && m_nFd < 0; ++attempt) {
            m_strPath = target + ".tmp-" + generator.GeneratePassword(8, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
            m_nFd = ::open(m_strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_nFd < 0 && errno != EEXIST) {
                ThrowErrno("open");
            }
        }
        if (m_nFd < 0) {
            ThrowErrno("open");
        }
        // The replacement keeps the permissions the old file had.
        struct stat old {};
        if (::stat(target.c_str(), &old) == 0) {
            ::fchmod(m_nFd, old.st_mode & 07777);
        }
    }
    CPendingFile(const CPendingFile&) = delete;
    CPendingFile& operator=(const CPendingFile&) = delete;
    ~CPendingFile() {
        if (m_nFd >= 0) {
            ::close(m_nFd);
        }
        if (!m_bCommitted) {
            ::unlink(m_strPath.c_str());
        }
    }

    void Write(const std::string& text) {
        const char* data = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            const ssize_t written = ::write(m_nFd, data, left);
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                ThrowErrno("write");
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    }

    void CommitAs(const std::string& target) {
        if (::fsync(m_nFd) != 0) {
            ThrowErrno("fsync");
        }
        const int fd = m_nFd;
        m_nFd = -1;
        if (::close(fd) != 0) {
            ThrowErrno("close");
        }
        if (::rename(m_strPath.c_str(), target.c_str()) != 0) {
            ThrowErrno("rename");
        }
        m_bCommitted = true;
    }

private:
    std::string m_strPath;
    int m_nFd = -1;
    bool m_bCommitted = false;
};

}  // namespace

std::string ReadFileText(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ThrowErrno("open");
    }
    std::string text;
    char chunk[16384];
    while (true) {
        const ssize_t count = ::read(fd, chunk, sizeof(chunk));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            // A folder opens but cannot be read (EISDIR).
            const int error = errno;
            ::close(fd);
            if (count < 0) {
                throw std::system_error(error, std::system_category(), "read");
            }
            return text;
        }
        text.append(chunk, static_cast<std::size_t>(count));
    }
}

void ReplaceFileContents(const std::string& path, const std::string& text) {
    CPendingFile file(path);
    file.Write(text);
    file.CommitAs(path);
}

}  // namespace orlune
