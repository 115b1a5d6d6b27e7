#pragma once

// Test helper: a child program started with an argument vector (no shell),
// optionally under another user id, whose standard output the test reads
// line by line under a watchdog. The destructor kills a child still running.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace orlune::test {

class CChildProcess {
public:
    CChildProcess() = default;
    ~CChildProcess() { Kill(); }
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // False when the program could not be started. With nUid, the child drops
    // to that user and group before it runs the program (needs root).
    bool Start(const std::vector<std::string>& args, std::optional<uid_t> nUid = std::nullopt) {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            return false;
        }
        std::vector<char*> argv;
        for (const auto& strArg : args) {
            argv.push_back(const_cast<char*>(strArg.c_str()));
        }
        argv.push_back(nullptr);
        m_nPid = ::fork();
        if (m_nPid == 0) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            // A program started from a shell holds nothing of the test
            // process (which may be the application, its listening sockets
            // open): the child keeps its standard streams alone.
            ::close_range(3, ~0U, 0);
            if (nUid && (::setgroups(0, nullptr) != 0 || ::setgid(*nUid) != 0 || ::setuid(*nUid) != 0)) {
                ::_exit(126);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        m_nOutput = pipeFds[0];
        return m_nPid > 0;
    }

    pid_t GetPid() const { return m_nPid; }

    // The next line the child wrote; none at end of output or after the watchdog.
    std::optional<std::string> ReadLine(std::chrono::milliseconds watchdog = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + watchdog;
        for (;;) {
            const auto nEnd = m_strBuffer.find('\n');
            if (nEnd != std::string::npos) {
                std::string strLine = m_strBuffer.substr(0, nEnd);
                m_strBuffer.erase(0, nEnd + 1);
                return strLine;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || m_nOutput < 0) {
                return std::nullopt;
            }
            pollfd waiting{m_nOutput, POLLIN, 0};
            if (::poll(&waiting, 1, static_cast<int>(left.count())) != 1) {
                continue;
            }
            char buffer[512];
            const ssize_t nGot = ::read(m_nOutput, buffer, sizeof(buffer));
            if (nGot <= 0) {
                return std::nullopt;
            }
            m_strBuffer.append(buffer, static_cast<std::size_t>(nGot));
        }
    }

    // The exit status (or 128 + signal); none when it did not end by the watchdog.
    std::optional<int> Wait(std::chrono::milliseconds watchdog = std::chrono::seconds(20)) {
        if (m_nPid <= 0) {
            return m_nExit;
        }
        const auto deadline = std::chrono::steady_clock::now() + watchdog;
        for (;;) {
            int nStatus = 0;
            const pid_t nDone = ::waitpid(m_nPid, &nStatus, WNOHANG);
            if (nDone == m_nPid) {
                m_nPid = -1;
                m_nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
                CloseOutput();
                return m_nExit;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return std::nullopt;
            }
            // Woken by the end of the child's output or after a short while.
            pollfd waiting{m_nOutput, 0, 0};
            ::poll(&waiting, m_nOutput >= 0 ? 1 : 0, 20);
        }
    }

    void Kill() {
        if (m_nPid > 0) {
            ::kill(m_nPid, SIGKILL);
            Wait();
        }
        CloseOutput();
    }

private:
    void CloseOutput() {
        if (m_nOutput >= 0) {
            ::close(m_nOutput);
            m_nOutput = -1;
        }
    }

    pid_t m_nPid = -1;
    int m_nOutput = -1;
    std::string m_strBuffer;
    std::optional<int> m_nExit;
};

}  // namespace orlune::test
