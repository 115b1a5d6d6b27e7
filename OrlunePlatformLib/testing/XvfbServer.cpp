#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace orlune::test {

namespace {

// Waits until fd is readable or the time is up.
bool WaitReadable(int fd, std::chrono::steady_clock::time_point deadline) {
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd entry{fd, POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left));
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

// The end of what was written to fd (at most the last 400 bytes), lines
// joined by " | "; empty when nothing was.
std::string LastLines(int fd) {
    if (fd < 0) {
        return {};
    }
    const off_t size = lseek(fd, 0, SEEK_END);
    const off_t from = size > 400 ? size - 400 : 0;
    std::string text(static_cast<std::size_t>(size - from), '\0');
    const ssize_t got = size > 0 ? pread(fd, text.data(), text.size(), from) : 0;
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
        text.replace(at, 1, " | ");
    }
    return text;
}

}  // namespace

std::string XvfbServer::FindProgram() {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / "Xvfb";
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return {};
}

XvfbServer::~XvfbServer() {
    Stop();
}

bool XvfbServer::Start(const std::string& screen, int timeoutMs) {
    return Start(std::vector<std::string>{screen}, timeoutMs);
}

bool XvfbServer::Start(const std::vector<std::string>& screens, int timeoutMs) {
    const std::string program = FindProgram();
    if (program.empty()) {
        m_strError = "Xvfb is not installed";
        return false;
    }
    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0) {
        m_strError = "no pipe";
        return false;
    }
    // What the server says on its error stream, kept in memory: a server
    // that ends before it reports a display says why there.
    const int errors = memfd_create("xvfb-errors", MFD_CLOEXEC);
    struct CloseAtEnd {
        int fd;
        ~CloseAtEnd() {
            if (fd >= 0) {
                close(fd);
            }
        }
    } closeErrors{errors};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The report pipe becomes descriptor 3 of the server (dup2 clears the
    // close-on-exec mark); its output goes nowhere.
    posix_spawn_file_actions_adddup2(&actions, report[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (errors >= 0) {
        posix_spawn_file_actions_adddup2(&actions, errors, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    std::vector<std::string> args = {program, "-displayfd", "3", "-nolisten", "tcp", "-noreset"};
    for (std::size_t i = 0; i < screens.size(); ++i) {
        args.insert(args.end(), {"-screen", std::to_string(i), screens[i]});
    }
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&m_nPid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(report[1]);
    if (spawned != 0) {
        close(report[0]);
        m_nPid = -1;
        m_strError = "Xvfb could not be started";
        return false;
    }
    // The server writes its display number and a newline once it is ready.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (number.find('\n') == std::string::npos && WaitReadable(report[0], deadline)) {
        char chunk[16];
        const ssize_t n = read(report[0], chunk, sizeof(chunk));
        if (n <= 0) {
            break;
        }
        number.append(chunk, static_cast<std::size_t>(n));
    }
    close(report[0]);
    if (number.find('\n') == std::string::npos) {
        m_strError = "Xvfb did not report a display";
        Stop();
        const std::string said = LastLines(errors);
        if (!said.empty()) {
            m_strError += "; it said: " + said;
        }
        return false;
    }
    m_strName.assign(1, ':');
    m_strName += number.substr(0, number.find('\n'));
    return true;
}

void XvfbServer::Stop() {
    if (m_nPid <= 0) {
        return;
    }
    kill(m_nPid, SIGTERM);
    // Give it time to go under a watchdog, then make sure.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, m_nPid, 0));
    if (pidfd >= 0) {
        if (!WaitReadable(pidfd, std::chrono::steady_clock::now() + std::chrono::seconds(10))) {
            kill(m_nPid, SIGKILL);
        }
        close(pidfd);
    }
    int status = 0;
    waitpid(m_nPid, &status, 0);
    m_nPid = -1;
}

}  // namespace orlune::test
