// The attention screen on a private Xvfb with two X screens: the time from
// start until both shields are painted (a corner pixel of each root turns
// the shield's red), against mapping one plain red window over the first
// screen and waiting for the same, measured first in the same run. Both
// are timed from the request to the pixel read back, through the same
// polling, so "ratio_to_plain_window" compares like with like.

// Qt before Xlib, whose macros Qt refuses.
#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>

#include "QSMBlankScreen.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "BenchSummary.h"
#include "X11Connection.h"
#include "XvfbServer.h"

namespace {

constexpr unsigned long kRed = 0xFF0000;

std::unique_ptr<Platform::X11Connection> g_pConnection;
double g_baselineSeconds = 0;

unsigned long Pixel(int screen, int x, int y) {
    ::Display* pDisplay = g_pConnection->Get();
    XImage* pImage = XGetImage(pDisplay, RootWindow(pDisplay, screen), x, y, 1, 1, AllPlanes, ZPixmap);
    if (pImage == nullptr) {
        return 0;
    }
    const unsigned long pixel = XGetPixel(pImage, 0, 0) & 0xFFFFFF;
    XDestroyImage(pImage);
    return pixel;
}

// Runs the event loop until holds(); false after ten seconds.
bool Until(const std::function<bool()>& holds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void BM_MapPlainWindow(benchmark::State& state) {
    if (!g_pConnection) {
        state.SkipWithError("no X session");
        return;
    }
    ::Display* pDisplay = g_pConnection->Get();
    double total = 0;
    for (auto _ : state) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = kRed;
        const auto start = std::chrono::steady_clock::now();
        const ::Window window =
            XCreateWindow(pDisplay, DefaultRootWindow(pDisplay), 0, 0, 1024, 768, 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(pDisplay, window);
        XFlush(pDisplay);
        if (!Until([] { return Pixel(0, 1021, 765) == kRed; })) {
            state.SkipWithError("the window did not show");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        XDestroyWindow(pDisplay, window);
        XSync(pDisplay, False);
        Until([] { return Pixel(0, 1021, 765) != kRed; });
    }
    g_baselineSeconds = total / static_cast<double>(state.iterations());
    state.counters["map_ms"] = g_baselineSeconds * 1e3;
}
BENCHMARK(BM_MapPlainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ShieldsPainted(benchmark::State& state) {
    if (!g_pConnection) {
        state.SkipWithError("no X session");
        return;
    }
    const auto pShield = orlune::QSMBlankScreen::sharedInstance();
    pShield->backgroundColor = QColor(255, 0, 0);
    // 1: picture mode (a red picture), where the start also captures the
    // still picture of the first screen.
    const bool bPicture = state.range(0) == 1;
    QTemporaryDir folder;
    QImage clear(16, 16, QImage::Format_ARGB32);
    clear.fill(QColor(255, 0, 0, 255));
    clear.save(folder.filePath("red.png"));
    pShield->useBackgroundImage = bPicture;
    pShield->backgroundImage = folder.filePath("red");
    pShield->backgroundImageType = "png";
    double total = 0;
    double startCall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pShield->start();
        startCall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!Until([] { return Pixel(0, 1021, 765) == kRed && Pixel(1, 797, 597) == kRed; })) {
            state.SkipWithError("the shields did not show");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        pShield->stop();
        Until([] { return Pixel(0, 1021, 765) != kRed && Pixel(1, 797, 597) != kRed; });
    }
    const double perStart = total / static_cast<double>(state.iterations());
    state.counters["start_to_painted_ms"] = perStart * 1e3;
    state.counters["start_call_ms"] = startCall / static_cast<double>(state.iterations()) * 1e3;
    if (g_baselineSeconds > 0) {
        state.counters["ratio_to_plain_window"] = perStart / g_baselineSeconds;
    }
}
BENCHMARK(BM_ShieldsPainted)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    // Ends after everything that holds a connection to it.
    static orlune::test::XvfbServer server;
    const bool bServer = server.Start(std::vector<std::string>{"1024x768x24", "800x600x24"}, 30000);
    if (bServer) {
        setenv("DISPLAY", server.Name().c_str(), 1);
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        std::fprintf(stderr, "no X session: %s\n", server.Error().c_str());
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (bServer) {
        g_pConnection = std::make_unique<Platform::X11Connection>(server.Name());
    }
    benchmark::Initialize(&argc, argv);
    for (const char* variant : {"0", "1"}) {
        CBenchSummary::Get().RecordCounters(
            std::string("shields_") + variant,
            {std::string("attention shields painted from the start (") + variant + ")",
             std::string("BM_ShieldsPainted/") + variant, "start_to_painted_ms", "one plain window mapped", "",
             "ratio_to_plain_window", "ms", CBenchSummary::Aim::eNone, 0, false});
    }
    CBenchSummary::RunSpecified();
    benchmark::Shutdown();
    g_pConnection.reset();
    CBenchSummary::Get().Print("bench_attention");
    return 0;
}
