// The demo view showing a sender at 10 frames a second for 10 seconds on a
// private Xvfb, drawn smoothly into a window smaller than the sender's
// screen: a 1920 x 1080 sender into a 1280 x 720 window, and a 2560 x 1440
// sender into a 1920 x 1080 window (a full screen), so that both are scaled. The cost that counts is CPU: this
// process's (taking the frame, scaling, handing the picture to the X server) and the X server's (putting it on the
// screen). The baseline, measured in the same run at each window size, draws a frame of the window's own size, so it
// does the same work without scaling. Reported per frame, as a share of one core at 10 frames a second (goal: below 10%
// for the scaled draw), and as a ratio to the unscaled draw.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BenchSummary.h"
#include "BenchSupport.h"
#include "OrluneImage.h"
#include "OrluneMemoryBuffer.h"
#include "QSMDemoView.h"
#include "QSMDemoWindow.h"
#include "QtX11Connection.h"
#include "XvfbServer.h"

namespace {

constexpr int kFramesPerSecond = 10;
constexpr int kSeconds = 10;
constexpr int kFrames = kFramesPerSecond * kSeconds;

orlune::test::XvfbServer* g_pServer = nullptr;
// Baseline CPU per frame by window width, measured first.
std::map<int, double> g_baselineCpuPerFrame;

// Screen-like content that differs between the two frames of a pair.
std::shared_ptr<IOrluneImage> MakeFrame(std::uint16_t width, std::uint16_t height, std::uint32_t seed) {
    auto pFrame = std::make_shared<OrluneImage>(OrluneImage::CreateRawImage(width, height, 32, false));
    std::uint8_t* pData = pFrame->GetPixelData()->GetData();
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = pData + (std::size_t{y} * width + x) * 4;
            const bool block = ((x / 37 + y / 23 + seed) % 5) == 0;
            p[0] = static_cast<std::uint8_t>(block ? 200 : (x + seed) & 0xFF);
            p[1] = static_cast<std::uint8_t>(block ? 30 : (y * 2) & 0xFF);
            p[2] = static_cast<std::uint8_t>(block ? 90 : ((x ^ y) + seed) & 0xFF);
            p[3] = 0xFF;
        }
    }
    return pFrame;
}

// Waits until the X server has handled everything sent so far.
void SyncWithServer() {
    if (::Display* pDisplay = orlune::QtXDisplay(); pDisplay != nullptr) {
        XSync(pDisplay, False);
    }
}

// Shows kFrames frames at the paced rate; CPU seconds per frame of this
// process and of the X server.
std::pair<double, double> ShowFrames(int viewWidth, int viewHeight, std::uint16_t frameWidth,
                                     std::uint16_t frameHeight) {
    orlune::QSMDemoWindow window(QRect(0, 0, viewWidth, viewHeight), false);
    window.setDemoView(std::make_unique<orlune::QSMDemoView>(QRect(0, 0, viewWidth, viewHeight)));
    orlune::QSMDemoView* pView = window.demoView();
    pView->setShowMouseCursor(true);
    const std::shared_ptr<IOrluneImage> frames[] = {MakeFrame(frameWidth, frameHeight, 0),
                                                    MakeFrame(frameWidth, frameHeight, 7)};
    // Settle: the window mapped and drawn once.
    pView->updateImage(frames[1]);
    pView->repaint();
    SyncWithServer();
    QCoreApplication::processEvents();

    const double processBefore = ProcessCpuSeconds();
    const double serverBefore = CpuSecondsOf(g_pServer->Pid()).value_or(0.0);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kFrames; ++i) {
        pView->updateImage(frames[i % 2]);
        pView->setMouseCursorPosition(i * 7 % frameWidth, i * 5 % frameHeight);
        pView->repaint();
        SyncWithServer();
        const qint64 due = static_cast<qint64>(i + 1) * 1000 / kFramesPerSecond;
        // Idle in the event loop until the next frame is due.
        const qint64 rest = due - clock.elapsed();
        if (rest > 0) {
            QEventLoop idle;
            QTimer::singleShot(static_cast<int>(rest), &idle, &QEventLoop::quit);
            idle.exec();
        }
    }
    const double processCpu = (ProcessCpuSeconds() - processBefore) / kFrames;
    const double serverCpu = (CpuSecondsOf(g_pServer->Pid()).value_or(0.0) - serverBefore) / kFrames;
    return {processCpu, serverCpu};
}

void Report(benchmark::State& state, std::pair<double, double> cpu) {
    state.counters["process_ms_per_frame"] = cpu.first * 1e3;
    state.counters["xserver_ms_per_frame"] = cpu.second * 1e3;
    state.counters["core_share_at_10fps"] = (cpu.first + cpu.second) * kFramesPerSecond;
}

// The baseline: a frame of the window's own size, drawn without scaling.
void Unscaled(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    for (auto _ : state) {
        const auto cpu =
            ShowFrames(width, height, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
        g_baselineCpuPerFrame[width] = cpu.first + cpu.second;
        Report(state, cpu);
    }
}

// A larger sender fitted into the window.
void Scaled(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto senderWidth = static_cast<std::uint16_t>(state.range(2));
    const auto senderHeight = static_cast<std::uint16_t>(state.range(3));
    for (auto _ : state) {
        const auto cpu = ShowFrames(width, height, senderWidth, senderHeight);
        Report(state, cpu);
        const double baseline = g_baselineCpuPerFrame[width];
        state.counters["ratio_to_unscaled"] = baseline > 0.0 ? (cpu.first + cpu.second) / baseline : 0.0;
    }
}

}  // namespace

BENCHMARK(Unscaled)->Args({1280, 720})->Args({1920, 1080})->Iterations(1)->Unit(benchmark::kSecond);
// Window width and height, then the sender's.
BENCHMARK(Scaled)
    ->Args({1280, 720, 1920, 1080})
    ->Args({1920, 1080, 2560, 1440})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orlune::test::XvfbServer server;
    if (!server.Start("1920x1080x24", 30000)) {
        std::fprintf(stderr, "bench_demo_display needs Xvfb: %s\n", server.Error().c_str());
        return 1;
    }
    g_pServer = &server;
    setenv("DISPLAY", server.Name().c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "xcb");
    {
        QApplication app(argc, argv);
        using Aim = CBenchSummary::Aim;
        for (const auto& [size, sender] :
             {std::pair{"1280/720", "1920 x 1080"}, std::pair{"1920/1080", "2560 x 1440"}}) {
            CBenchSummary::Get().RecordCounters(
                std::string("scaled_") + size,
                {std::string("a ") + sender + " sender drawn scaled into a " + size +
                     " window, CPU as a share of one core at 10 frames/s",
                 std::string("Scaled/") + size, "core_share_at_10fps",
                 "the same window drawn unscaled by the product's own view (not plain code)", "", "ratio_to_unscaled",
                 "of a core", Aim::eAtMost, 0.10, true});
        }
        CBenchSummary::RunSpecified();
    }
    benchmark::Shutdown();
    CBenchSummary::Get().Print("bench_demo_display");
    return 0;
}
