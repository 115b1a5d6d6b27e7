#include "OrluneConsoleBackend.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

void COrluneConsoleBackend::consume(const boost::log::record_view& /*record*/, const string_type& text) {
    std::string line = text.substr(0, orlune::limits::kConsoleLineBytes - 1);
    line += '\n';
    // Writable means a pipe has a free page and a socket room for a line,
    // so the write below completes without waiting. A closed reader is not
    // written to at all (no SIGPIPE).
    pollfd console{STDERR_FILENO, POLLOUT, 0};
    if (::poll(&console, 1, 0) != 1 || (console.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 ||
        (console.revents & POLLOUT) == 0) {
        return;
    }
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}
