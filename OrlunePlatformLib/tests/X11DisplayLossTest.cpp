#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "OrluneLogger.h"
#include "X11DisplayLoss.h"

extern char** environ;

using Platform::X11DisplayLoss;

namespace {

// Runs body in a child process of its own (the handlers are process-wide and
// End never returns) and gives its wait status.
template <class Body>
int InChild(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

std::string Describe(int status) {
    if (WIFSIGNALED(status)) {
        return "ended by signal " + std::to_string(WTERMSIG(status));
    }
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

std::size_t Count(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) {
        ++n;
    }
    return n;
}

}  // namespace

// A request written just as the server goes meets a socket whose reader is
// gone: the write must fail, so that the connection reports the loss, rather
// than SIGPIPE killing the process.
TEST(X11DisplayLossTest, AWriteToAClosedSocketFailsInsteadOfKilling) {
    const int status = InChild([] {
        X11DisplayLoss::Install([] {});
        int fds[2] = {-1, -1};
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
            return 10;
        }
        close(fds[1]);
        const ssize_t written = write(fds[0], "x", 1);
        return written == -1 && errno == EPIPE ? 0 : 11;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Describe(status);
}

// A program the process starts still ends on a broken pipe as usual.
TEST(X11DisplayLossTest, AStartedProgramKeepsTheDefaultBrokenPipeAction) {
    const int status = InChild([] {
        X11DisplayLoss::Install([] {});
        std::string shell = "/bin/sh";
        std::string option = "-c";
        std::string script = "kill -s PIPE $$; exit 0";
        char* argv[] = {shell.data(), option.data(), script.data(), nullptr};
        pid_t pid = -1;
        if (posix_spawn(&pid, shell.c_str(), nullptr, nullptr, argv, environ) != 0) {
            return 10;
        }
        int childStatus = 0;
        waitpid(pid, &childStatus, 0);
        return WIFSIGNALED(childStatus) && WTERMSIG(childStatus) == SIGPIPE ? 0 : 11;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Describe(status);
}

// Threads that find the display gone at the same moment: the first one ends
// the process with status 1, saying so once, the application's ending runs
// once, and no thread gets back from End.
TEST(X11DisplayLossTest, ThreadsThatFindTheDisplayGoneTogetherEndTheProcessOnce) {
    int report[2] = {-1, -1};
    ASSERT_EQ(pipe(report), 0);
    const int status = InChild([&] {
        close(report[0]);
        const int fd = report[1];
        dup2(fd, STDERR_FILENO);
        GetOrluneLogger()->StartConsoleLogging(orlune::eError);
        X11DisplayLoss::Install([fd] { (void)!write(fd, "<ending>", 8); });
        std::atomic<bool> bGo{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
            threads.emplace_back([&bGo, fd] {
                while (!bGo.load()) {
                    std::this_thread::yield();
                }
                X11DisplayLoss::End();
                (void)!write(fd, "<returned>", 10);
            });
        }
        bGo.store(true);
        for (std::thread& thread : threads) {
            thread.join();
        }
        return 0;
    });
    close(report[1]);
    std::string text;
    char buffer[64];
    for (ssize_t n = read(report[0], buffer, sizeof buffer); n > 0; n = read(report[0], buffer, sizeof buffer)) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(report[0]);
    ASSERT_TRUE(WIFEXITED(status)) << Describe(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(Count(text, "The X display is gone; the application ends."), 1u) << text;
    EXPECT_EQ(Count(text, "<ending>"), 1u) << text;
    EXPECT_EQ(Count(text, "<returned>"), 0u) << text;
}
