#include "X11DisplayLoss.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "OrluneLogger.h"

#include <X11/Xlib.h>

namespace Platform {

namespace {

std::mutex g_lock;
std::function<void()> g_onEnding;
// Set by the first thread that found the display gone.
std::atomic<bool> g_bLost{false};
// Set once exit() runs its handlers.
std::atomic<bool> g_bExiting{false};
std::once_flag g_onceEnding;

void RunOnEnding() {
    std::call_once(g_onceEnding, [] {
        std::function<void()> onEnding;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            onEnding = g_onEnding;
        }
        if (onEnding) {
            onEnding();
        }
    });
}

[[noreturn]] void Park() {
    // The thread that came first ends the process in a moment.
    for (;;) {
        pause();
    }
}

int OnDisplayLost(::Display* /*pDisplay*/) {
    X11DisplayLoss::End();
}

void OnExit() {
    g_bExiting.store(true);
    RunOnEnding();
}

void OnBrokenPipe(int /*nSignal*/) {}

// A request written to the display's socket just as the server goes raises
// SIGPIPE, whose default action would kill the process before its
// connection reports the loss (no log line, a status the daemon does not
// know). With a handler that does nothing the write fails with EPIPE and the
// connection reports the loss as any other. A handler rather than SIG_IGN:
// programs the process starts get their default action back. A disposition
// the process chose itself is left alone.
void KeepBrokenPipesFromKilling() {
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
        current.sa_handler != SIG_DFL) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = &OnBrokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace

void X11DisplayLoss::Install(std::function<void()> onEnding) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_onEnding = std::move(onEnding);
    }
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        // Registered after the toolkit and the application's globals were
        // made: it runs before their destructors (not before those of what
        // is made later, which is why a lost display never takes this way).
        std::atexit(&OnExit);
        KeepBrokenPipesFromKilling();
    });
    XSetIOErrorHandler(&OnDisplayLost);
}

void X11DisplayLoss::End() {
    if (g_bLost.exchange(true)) {
        // Another thread saw it first: the process ends with its _exit.
        Park();
    }
    if (!g_bExiting.load()) {
        orlune::LogError("The X display is gone; the application ends.");
        RunOnEnding();
        // The file sink writes from a thread of its own, which _exit would
        // stop with the last lines still queued.
        GetOrluneLogger()->StopFileLogging();
    }
    // Also while exit() runs: the static destructors still to come would
    // wait on the connections the other threads hold.
    _exit(kExitStatus);
}

bool X11DisplayLoss::HasBegun() {
    return g_bLost.load() || g_bExiting.load();
}

}  // namespace Platform
