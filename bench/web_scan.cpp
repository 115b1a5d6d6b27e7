// The web lock's window scan on a private Xvfb with openbox: 50 top-level
// windows, 5 of them a browser's (a stub process named "firefox"). Each
// iteration times one scan and, as the baseline in the same iteration, one
// bare read of the root's window tree (the least any scan must ask the
// server). Reported: the scan's CPU time on its thread, its share of one
// core at 20 scans a second (goal: below 2%), and its wall time over the
// baseline's.

// Qt (through the web lock's headers) before Xlib, whose macros Qt refuses.
#include "QSMCheckBrowserWindows.h"

#include <benchmark/benchmark.h>

#include <poll.h>
#include <time.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSummary.h"
#include "CX11BrowserWindowScanner.h"
#include "TestProcess.h"
#include "X11Connection.h"
#include "XvfbServer.h"

namespace {

constexpr int kPlainWindows = 45;
constexpr int kBrowserWindows = 5;

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Session {
    orlune::test::XvfbServer server;
    orlune::test::TestWindowManager manager;
    orlune::test::TestProcess browser;
    std::unique_ptr<Platform::X11Connection> pConnection;
    std::string error;
};

Session* g_pSession = nullptr;

// Waits for the window's MapNotify (the window manager maps it after
// framing it); false once timeout has run out first.
bool WaitMapped(::Display* pDisplay, ::Window window, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    XEvent event;
    while (!XCheckTypedWindowEvent(pDisplay, window, MapNotify, &event)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd wait{ConnectionNumber(pDisplay), POLLIN, 0};
        poll(&wait, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
        XSync(pDisplay, False);
    }
    return true;
}

bool Prepare(Session& session) {
    if (!session.server.Start("1280x1024x24", 30000)) {
        session.error = session.server.Error();
        return false;
    }
    setenv("DISPLAY", session.server.Name().c_str(), 1);
    if (!session.manager.Start(session.server.Name())) {
        session.error = "openbox did not start";
        return false;
    }
    session.pConnection = std::make_unique<Platform::X11Connection>(session.server.Name());
    ::Display* pDisplay = session.pConnection->Get();
    for (int i = 0; i < kPlainWindows; ++i) {
        const ::Window window = XCreateSimpleWindow(pDisplay, session.pConnection->Root(), (i * 23) % 900,
                                                    (i * 17) % 700, 300, 200, 0, 0, 0x303030);
        XSelectInput(pDisplay, window, StructureNotifyMask);
        XMapWindow(pDisplay, window);
        if (!WaitMapped(pDisplay, window, std::chrono::seconds(10))) {
            session.error = "window " + std::to_string(i + 1) + " of " + std::to_string(kPlainWindows) +
                            " was not mapped within 10 s (the window manager did not handle it)";
            return false;
        }
    }
    if (!session.browser.Start({ORLUNE_BROWSER_STUB, "firefox"})) {
        session.error = "the browser stub did not start";
        return false;
    }
    for (int i = 0; i < kBrowserWindows; ++i) {
        const auto answer = session.browser.Ask("new " + std::to_string(100 + i * 40) + " 100 400 300");
        if (!answer || answer->rfind("ok ", 0) != 0) {
            session.error = "the browser stub made no window";
            return false;
        }
    }
    return true;
}

void BM_WindowScan(benchmark::State& state) {
    if (g_pSession == nullptr) {
        state.SkipWithError("no X session");
        return;
    }
    Platform::X11Connection& connection = *g_pSession->pConnection;
    orlune::CX11BrowserWindowScanner scanner(connection, &orlune::QSMCheckBrowserWindows::findBrowser);
    orlune::BrowserWindowScan scan;
    scanner.Scan(scan);  // resolves every window once, as the first scan of a run does
    double scanCpu = 0;
    double scanWall = 0;
    double baseWall = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        const auto baseStart = std::chrono::steady_clock::now();
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* pChildren = nullptr;
        unsigned n = 0;
        XQueryTree(connection.Get(), connection.Root(), &root, &parent, &pChildren, &n);
        if (pChildren != nullptr) {
            XFree(pChildren);
        }
        baseWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - baseStart).count();

        const double cpuStart = ThreadCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        scanner.Scan(scan);
        scanWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        scanCpu += ThreadCpuSeconds() - cpuStart;
        found = scan.windows.size();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["browser_windows"] = static_cast<double>(found);
    state.counters["scan_cpu_us"] = scanCpu / iterations * 1e6;
    state.counters["core_percent_at_20Hz"] = scanCpu / iterations * 20.0 * 100.0;  // goal < 2
    state.counters["ratio_to_tree_read"] = scanWall / baseWall;
}
BENCHMARK(BM_WindowScan)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    auto pSession = std::make_unique<Session>();
    if (Prepare(*pSession)) {
        g_pSession = pSession.get();
    } else {
        std::fprintf(stderr, "no X session: %s\n", pSession->error.c_str());
    }
    benchmark::Initialize(&argc, argv);
    {
        using Aim = CBenchSummary::Aim;
        auto& summary = CBenchSummary::Get();
        const std::string what = "the window scan's CPU, as a share of one core at 20 scans a second";
        if (g_pSession != nullptr) {
            summary.RecordCounters("scan_cpu", {what, "BM_WindowScan", "core_percent_at_20Hz",
                                                "a bare read of the window tree (wall time)", "", "ratio_to_tree_read",
                                                "%", Aim::eAtMost, 2, true});
        } else {
            summary.RecordMissing("scan_cpu", what, Aim::eAtMost, 2, "no X session: " + pSession->error);
        }
    }
    CBenchSummary::RunSpecified();
    benchmark::Shutdown();
    g_pSession = nullptr;
    CBenchSummary::Get().Print("bench_web_scan");
    return 0;
}
