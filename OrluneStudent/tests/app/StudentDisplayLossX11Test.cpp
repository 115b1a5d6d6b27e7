#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "XvfbServer.h"

extern char** environ;

namespace {

const std::string kEndLine = "The X display is gone; the application ends.";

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
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    bool bEnded = false;
    if (pidfd >= 0) {
        pollfd entry{pidfd, POLLIN, 0};
        bEnded = poll(&entry, 1, static_cast<int>(watchdog.count())) == 1;
        close(pidfd);
    }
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

// Every log file the harness wrote, one after another.
std::string ReadLogFolder(const std::filesystem::path& folder) {
    std::string text;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::ifstream file(entry.path());
        std::ostringstream content;
        content << file.rdbuf();
        text += content.str();
    }
    return text;
}

// The harness's environment: this one's, on the display given, with no
// session bus (the toolkit would otherwise launch one for the display and
// hold its connection when the display goes).
std::vector<std::string> HarnessEnvironment(const std::string& strDisplay) {
    std::vector<std::string> env;
    for (char** p = environ; *p != nullptr; ++p) {
        const std::string entry = *p;
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0 &&
            entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0) {
            env.push_back(entry);
        }
    }
    env.push_back("DISPLAY=" + strDisplay);
    env.emplace_back("QT_QPA_PLATFORM=xcb");
    env.emplace_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus");
    return env;
}

// Twenty servers are started one after another: on a busy machine Xvfb now
// and then fails to compile its keymap and gives up before it has a display,
// which says nothing of the harness; such a start is tried again.
bool StartServer(orlune::test::XvfbServer& server) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (server.Start("640x480x24", 30000)) {
            return true;
        }
        if (orlune::test::XvfbServer::FindProgram().empty()) {
            return false;
        }
    }
    return false;
}

struct HarnessEnd {
    bool bReady = false;
    // The wait status, or -1 when the harness did not end in time.
    int status = -1;
    std::string strStderr;
    std::string strLog;
};

// Starts the harness on the display, kills the display once the harness is
// ready and waits for the harness to end, each under a watchdog.
HarnessEnd RunHarness(orlune::test::XvfbServer& server, bool bIdle, const std::filesystem::path& logFolder) {
    HarnessEnd end;
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipes";
        return end;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> env = HarnessEnvironment(server.Name());
    std::vector<char*> envp;
    for (std::string& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string program = ORLUNE_DISPLAY_LOSS_HARNESS;
    std::string mode = bIdle ? "--idle" : "--capture";
    std::string folder = logFolder.string();
    char* argv[] = {program.data(), mode.data(), folder.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    if (spawned == 0) {
        std::string stdoutText;
        end.bReady = ReadUntil(out[0], stdoutText, "ready", std::chrono::seconds(30));
        if (end.bReady) {
            kill(server.Pid(), SIGKILL);
        }
        end.status = end.bReady ? WaitEnd(pid, std::chrono::seconds(30)) : WaitEnd(pid, std::chrono::seconds(0));
        // To the end of the output: every writer has gone with the harness.
        ReadUntil(err[0], end.strStderr, "\x01", std::chrono::seconds(5));
    } else {
        ADD_FAILURE() << "the harness did not start: " << spawned;
    }
    close(out[0]);
    close(err[0]);
    end.strLog = ReadLogFolder(logFolder);
    return end;
}

// The student's display goes while two threads capture it and a third
// posts to the main queue, or while only the main thread holds it (then the
// toolkit's connection is the one to find it gone): each time the process
// ends once, at once, with the status the daemon knows, having said why on
// its console and in its log file, with no exit handler run under the
// threads still at work, no sanitizer report (no double exit, no leak of the
// font library's) and no hang; ten runs each.
TEST(StudentDisplayLossX11Test, ALostDisplayEndsTheProcessOnceWithoutAReport) {
    char folderTemplate[] = "/tmp/orlune-display-loss-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::filesystem::path root = folderTemplate;
    for (int run = 0; run < 20; ++run) {
        const bool bIdle = run % 2 == 1;
        SCOPED_TRACE("run " + std::to_string(run) + (bIdle ? ", idle" : ", capturing"));
        orlune::test::XvfbServer server;
        if (!StartServer(server)) {
            std::filesystem::remove_all(root);
            if (orlune::test::XvfbServer::FindProgram().empty()) {
                GTEST_SKIP() << "skipped: " << server.Error();
            }
            FAIL() << server.Error();
        }
        const std::filesystem::path logFolder = root / std::to_string(run);
        const HarnessEnd end = RunHarness(server, bIdle, logFolder);
        server.Stop();
        const std::string& text = end.strStderr;
        ASSERT_TRUE(end.bReady) << text;
        ASSERT_NE(end.status, -1) << "the process did not end: " << text;
        ASSERT_TRUE(WIFEXITED(end.status)) << "signal " << WTERMSIG(end.status) << ": " << text;
        EXPECT_EQ(WEXITSTATUS(end.status), 1) << text;
        EXPECT_EQ(Count(text, "Sanitizer"), 0u) << text;
        EXPECT_EQ(Count(text, "double-free"), 0u) << text;
        EXPECT_LE(Count(text, kEndLine), 1u) << text;
        EXPECT_EQ(Count(text, kEndLine), 1u) << text;
        EXPECT_EQ(Count(text, "exit handlers ran"), 0u) << text;
        EXPECT_EQ(Count(end.strLog, kEndLine), 1u) << end.strLog;
    }
    std::filesystem::remove_all(root);
}

}  // namespace
