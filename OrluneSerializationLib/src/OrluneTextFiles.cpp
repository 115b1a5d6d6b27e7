#include "OrluneTextFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "OrlunePendingFile.h"

namespace orlune {

namespace {

[[noreturn]] void ThrowReadError(int error, const std::string& path) {
    throw std::system_error(error, std::system_category(), "cannot read " + path);
}

}  // namespace

std::string ReadFileText(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ThrowReadError(errno, path);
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
                ThrowReadError(error, path);
            }
            return text;
        }
        text.append(chunk, static_cast<std::size_t>(count));
    }
}

void ReplaceFileContents(const std::string& path, const std::string& text) {
    COrlunePendingFile file(path, 0666);
    file.Write(text);
    file.CommitAs(path);
}

}  // namespace orlune
