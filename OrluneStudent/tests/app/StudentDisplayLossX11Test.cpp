#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "XvfbServer.h"

extern char** environ;

namespace {

// Reads the child's output until it holds needle or the watchdog ends.
bool ReadUntil(int fd, std::string& text, const std::string& needle, std::chrono::milliseconds watchdog) {
    const auto deadline = std::chrono::steady_clock::now() + watchdog;
    while (text.find(needle) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return text.find(needle) != std::string::npos;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// Waits for the child to end under a watchdog; its status, or -1.
int WaitEnd(pid_t pid, std::chrono::milliseconds watchdog) {
    const auto deadline = std::chrono::steady_clock::now() + watchdog;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        return -1;
    }
    pollfd entry{pidfd, POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const bool bEnded = poll(&entry, 1, static_cast<int>(left.count())) == 1;
    close(pidfd);
    if (!bEnded) {
        kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return bEnded ? status : -1;
}

std::size_t Count(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) {
        ++n;
    }
    return n;
}

// The student's display goes while two threads capture it and a third
// posts to the main queue, or while only the main thread holds it: the
// process ends once, with no sanitizer report (no double exit, no leak of the
// font library's) and no hang; five runs each.
TEST(StudentDisplayLossX11Test, ALostDisplayEndsTheProcessOnceWithoutAReport) {
    for (int run = 0; run < 10; ++run) {
        const bool bIdle = run % 2 == 1;
        SCOPED_TRACE("run " + std::to_string(run) + (bIdle ? ", idle" : ", capturing"));
        orlune::test::XvfbServer server;
        if (!server.Start("640x480x24", 30000)) {
            if (orlune::test::XvfbServer::FindProgram().empty()) {
                GTEST_SKIP() << "skipped: " << server.Error();
            }
            FAIL() << server.Error();
        }
        int out[2] = {-1, -1};
        int err[2] = {-1, -1};
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        const std::string display = "DISPLAY=" + server.Name();
        std::vector<std::string> env;
        for (char** p = environ; *p != nullptr; ++p) {
            const std::string entry = *p;
            if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0 &&
                entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0) {
                env.push_back(entry);
            }
        }
        env.push_back(display);
        env.emplace_back("QT_QPA_PLATFORM=xcb");
        // No session bus: the toolkit would otherwise launch one for the
        // display (and hold its connection when the display goes).
        env.emplace_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus");
        std::vector<char*> envp;
        for (std::string& entry : env) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::string program = ORLUNE_DISPLAY_LOSS_HARNESS;
        std::string idle = "--idle";
        char* argv[] = {program.data(), bIdle ? idle.data() : nullptr, nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        std::string stdoutText;
        const bool bReady = ReadUntil(out[0], stdoutText, "ready", std::chrono::seconds(30));
        if (!bReady) {
            kill(pid, SIGKILL);
        } else {
            kill(server.Pid(), SIGKILL);
        }
        const int status = WaitEnd(pid, std::chrono::seconds(30));
        std::string stderrText;
        ReadUntil(err[0], stderrText, "\x01", std::chrono::milliseconds(500));
        close(out[0]);
        close(err[0]);
        server.Stop();
        ASSERT_TRUE(bReady) << stderrText;
        ASSERT_NE(status, -1) << "the process did not end: " << stderrText;
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status) << ": " << stderrText;
        EXPECT_EQ(WEXITSTATUS(status), 1) << stderrText;
        EXPECT_EQ(Count(stderrText, "Sanitizer"), 0u) << stderrText;
        EXPECT_EQ(Count(stderrText, "double-free"), 0u) << stderrText;
        EXPECT_LE(Count(stderrText, "The X display is gone; the application ends."), 1u) << stderrText;
    }
}

}  // namespace
