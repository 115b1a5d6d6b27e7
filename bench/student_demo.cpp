// Demo to screen in the student application: 1920 x 1080 frames, every pixel
// changed from one frame to the next, handed at 10 a second to the bridge
// the student core calls (CStudentClassroomEvents::OnDemoUpdateFrame, on a
// thread of its own as the core does), through the hub and the production
// feature controls into the full-screen demo display, on a private Xvfb.
//
// A frame counts as shown once the X server holds its pixels: a second X
// connection follows the screen's damage and reads a stamp that every frame
// carries in a corner (its sequence number). The delay runs from the hand-off
// to the bridge to that moment; "in flight" is the number of frames handed
// and neither shown nor overtaken by a shown one when the next is handed.
//
// The baseline, measured in the same run: the same frames, handed from the
// same thread to a bare full-screen widget that only draws the picture.
// Besides: CPU per frame of this process (making each frame included, the
// same in both) and of the X server.
//
//   bench_student_demo [--demo-seconds=N]   (default 10 s of frames per run)
#include <benchmark/benchmark.h>

#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchSummary.h"
#include "BenchSupport.h"
#include "OrluneDemoData.h"
#include "OrluneImage.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneLogCapture.h"
#include "app/StudentAppDelegate.h"
#include "hub/StudentClassroomEvents.h"
#include "hub/StudentClassroomManager.h"
#include "XvfbServer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFramesPerSecond = 10;
// The stamp: a square near the bottom-right corner, away from the cursor.
constexpr int kStampX = 1872;
constexpr int kStampY = 1032;
constexpr int kStampSide = 32;

int g_nSeconds = 10;
pid_t g_nServerPid = -1;

// The baseline's figures, for the ratios.
double g_dBaselineShownPerSecond = 0;
double g_dBaselineDelayMs = 0;

class CBenchDemoData : public IDemoData {
public:
    eDisplayOption GetDisplayOption() const override { return eFullScreen; }
};

// Two screen-like pictures that differ in every pixel; each frame is a fresh
// copy of one of them (as the receiver hands over a fresh picture) with its
// sequence number stamped in.
class CFrameSource {
public:
    CFrameSource() : m_base{MakeBase(0), MakeBase(0x80)} {}

    std::unique_ptr<IOrluneImage> Frame(std::uint32_t nSequence) const {
        auto pFrame = std::make_unique<OrluneImage>(OrluneImage::CreateRawImage(kWidth, kHeight, 32, false));
        std::uint8_t* pData = pFrame->GetPixelData()->GetData();
        const std::vector<std::uint8_t>& base = m_base[nSequence % 2];
        std::memcpy(pData, base.data(), base.size());
        for (int y = kStampY; y < kStampY + kStampSide; ++y) {
            for (int x = kStampX; x < kStampX + kStampSide; ++x) {
                std::uint8_t* p = pData + (static_cast<std::size_t>(y) * kWidth + x) * 4;
                p[0] = static_cast<std::uint8_t>(nSequence & 0xFF);
                p[1] = static_cast<std::uint8_t>((nSequence >> 8) & 0xFF);
                p[2] = 0x5A;
                p[3] = 0xFF;
            }
        }
        return pFrame;
    }

    // The sequence number a pixel of the stamp carries, or -1.
    static long Decode(unsigned long nPixel) {
        if (((nPixel >> 16) & 0xFF) != 0x5A) {
            return -1;
        }
        return static_cast<long>(nPixel & 0xFFFF);
    }

private:
    static std::vector<std::uint8_t> MakeBase(std::uint8_t nFlip) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * kWidth + x) * 4;
                const bool block = ((x / 37 + y / 23) % 5) == 0;
                p[0] = static_cast<std::uint8_t>((block ? 200 : x) ^ nFlip);
                p[1] = static_cast<std::uint8_t>((block ? 30 : y * 2) ^ nFlip);
                p[2] = static_cast<std::uint8_t>((block ? 90 : (x ^ y)) ^ nFlip);
                p[3] = 0xFF;
            }
        }
        return pixels;
    }

    std::vector<std::uint8_t> m_base[2];
};

// Follows the screen on a connection of its own: at every damage it reads
// the stamp and notes when each sequence number first appeared.
class CScreenWatcher {
public:
    // Frame i of the run carries the stamp nFirst + i; stamps of earlier runs
    // still on the screen are not this run's frames.
    CScreenWatcher(long nFirst, int nFrames) : m_nFirst(nFirst), m_vecShownAt(static_cast<std::size_t>(nFrames)) {}
    ~CScreenWatcher() { Stop(); }

    bool Start() {
        m_pDisplay = XOpenDisplay(nullptr);
        int nEventBase = 0;
        int nErrorBase = 0;
        if (m_pDisplay == nullptr || !XDamageQueryExtension(m_pDisplay, &nEventBase, &nErrorBase)) {
            return false;
        }
        m_nDamageEvent = nEventBase + XDamageNotify;
        m_damage = XDamageCreate(m_pDisplay, DefaultRootWindow(m_pDisplay), XDamageReportNonEmpty);
        XSync(m_pDisplay, False);
        m_thread = std::thread([this] { Run(); });
        return true;
    }

    void Stop() {
        m_bStop.store(true);
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_pDisplay != nullptr) {
            XDamageDestroy(m_pDisplay, m_damage);
            XCloseDisplay(m_pDisplay);
            m_pDisplay = nullptr;
        }
    }

    // The index in the run of the last frame shown so far, or -1.
    long LastShown() const { return m_nLastShown.load(); }

    std::vector<std::optional<Clock::time_point>> ShownAt() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecShownAt;
    }

private:
    void Run() {
        const int fd = ConnectionNumber(m_pDisplay);
        while (!m_bStop.load()) {
            if (XPending(m_pDisplay) == 0) {
                pollfd waiting{fd, POLLIN, 0};
                ::poll(&waiting, 1, 20);
                continue;
            }
            XEvent event;
            XNextEvent(m_pDisplay, &event);
            if (event.type != m_nDamageEvent) {
                continue;
            }
            XDamageSubtract(m_pDisplay, m_damage, None, None);
            XImage* pImage = XGetImage(m_pDisplay, DefaultRootWindow(m_pDisplay), kStampX + kStampSide / 2,
                                       kStampY + kStampSide / 2, 1, 1, AllPlanes, ZPixmap);
            if (pImage == nullptr) {
                continue;
            }
            const long nStamp = CFrameSource::Decode(XGetPixel(pImage, 0, 0));
            const long nSequence = nStamp < 0 ? -1 : nStamp - m_nFirst;
            XDestroyImage(pImage);
            const auto now = Clock::now();
            if (nSequence < 0 || nSequence <= m_nLastShown.load()) {
                continue;
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (static_cast<std::size_t>(nSequence) < m_vecShownAt.size()) {
                    m_vecShownAt[static_cast<std::size_t>(nSequence)] = now;
                }
            }
            m_nLastShown.store(nSequence);
        }
    }

    Display* m_pDisplay = nullptr;
    Damage m_damage = 0;
    int m_nDamageEvent = 0;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    const long m_nFirst;
    std::atomic<long> m_nLastShown{-1};
    mutable std::mutex m_mutex;
    std::vector<std::optional<Clock::time_point>> m_vecShownAt;
};

// The baseline display: a frameless window over the whole screen that draws
// the latest picture as it is.
class CBareWidget : public QWidget {
public:
    CBareWidget() {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(0, 0, kWidth, kHeight);
    }

    void setFrame(std::shared_ptr<IOrluneImage> spImage) {
        m_spImage = std::move(spImage);
        m_frame = QImage(m_spImage->GetPixelData()->GetData(), kWidth, kHeight, kWidth * 4, QImage::Format_RGB32);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (!m_frame.isNull()) {
            painter.drawImage(0, 0, m_frame);
        }
    }

private:
    std::shared_ptr<IOrluneImage> m_spImage;
    QImage m_frame;
};

struct CRunFigures {
    int nSent = 0;
    int nShown = 0;
    double dShownPerSecond = 0;
    double dDelayMeanMs = 0;
    double dDelayMaxMs = 0;
    long nMaxInFlight = 0;
    double dProcessMsPerFrame = 0;
    double dServerMsPerFrame = 0;
};

// Hands nSeconds * 10 frames to hand (on a thread of its own, at their due
// times) while the main thread runs the event loop; start and stop run on
// that thread before the first and after the last frame.
CRunFigures RunFrames(const std::function<void()>& start,
                      const std::function<void(std::unique_ptr<IOrluneImage>, int)>& hand,
                      const std::function<void()>& stop, int nSeconds = g_nSeconds) {
    const int nFrames = nSeconds * kFramesPerSecond;
    const CFrameSource source;
    // Stamps go on from run to run.
    static long s_nNextStamp = 0;
    const long nFirst = s_nNextStamp;
    s_nNextStamp += nFrames;
    CScreenWatcher watcher(nFirst, nFrames);
    CRunFigures figures;
    if (!watcher.Start()) {
        std::fprintf(stderr, "bench_student_demo: no DAMAGE on the X server\n");
        return figures;
    }
    std::vector<Clock::time_point> handedAt(static_cast<std::size_t>(nFrames));
    std::atomic<long> nMaxInFlight{0};
    std::atomic<bool> bDone{false};
    QEventLoop loop;
    double dProcessBefore = 0;
    double dServerBefore = 0;
    std::thread sender([&] {
        start();
        // The display settles before the clock starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        dProcessBefore = ProcessCpuSeconds();
        dServerBefore = CpuSecondsOf(g_nServerPid).value_or(0);
        const auto t0 = Clock::now();
        for (int i = 0; i < nFrames; ++i) {
            auto pFrame = source.Frame(static_cast<std::uint32_t>(nFirst + i));
            std::this_thread::sleep_until(t0 + std::chrono::milliseconds(i * 1000 / kFramesPerSecond));
            const long nInFlight = (i - 1) - watcher.LastShown();
            nMaxInFlight.store(std::max(nMaxInFlight.load(), nInFlight));
            handedAt[static_cast<std::size_t>(i)] = Clock::now();
            hand(std::move(pFrame), i);
        }
        // The last frame gets its own interval to reach the screen.
        std::this_thread::sleep_until(t0 + std::chrono::milliseconds(nFrames * 1000 / kFramesPerSecond));
        stop();
        bDone.store(true);
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    sender.join();
    const double dProcessCpu = ProcessCpuSeconds() - dProcessBefore;
    const double dServerCpu = CpuSecondsOf(g_nServerPid).value_or(0) - dServerBefore;
    watcher.Stop();

    const auto shownAt = watcher.ShownAt();
    double dDelaySum = 0;
    for (int i = 0; i < nFrames; ++i) {
        const auto& at = shownAt[static_cast<std::size_t>(i)];
        if (!at) {
            continue;
        }
        const double dMs =
            std::chrono::duration<double, std::milli>(*at - handedAt[static_cast<std::size_t>(i)]).count();
        dDelaySum += dMs;
        figures.dDelayMaxMs = std::max(figures.dDelayMaxMs, dMs);
        ++figures.nShown;
    }
    figures.nSent = nFrames;
    figures.dShownPerSecond = static_cast<double>(figures.nShown) / nSeconds;
    figures.dDelayMeanMs = figures.nShown > 0 ? dDelaySum / figures.nShown : 0;
    figures.nMaxInFlight = nMaxInFlight.load();
    figures.dProcessMsPerFrame = dProcessCpu * 1e3 / nFrames;
    figures.dServerMsPerFrame = dServerCpu * 1e3 / nFrames;
    return figures;
}

void Report(benchmark::State& state, const CRunFigures& figures) {
    state.counters["frames_sent"] = figures.nSent;
    state.counters["frames_shown"] = figures.nShown;
    state.counters["shown_per_s"] = figures.dShownPerSecond;
    state.counters["delay_ms_mean"] = figures.dDelayMeanMs;
    state.counters["delay_ms_max"] = figures.dDelayMaxMs;
    state.counters["max_in_flight"] = static_cast<double>(figures.nMaxInFlight);
    state.counters["process_ms_per_frame"] = figures.dProcessMsPerFrame;
    state.counters["xserver_ms_per_frame"] = figures.dServerMsPerFrame;
}

void BM_BareWidget(benchmark::State& state) {
    for (auto _ : state) {
        CBareWidget widget;
        widget.show();
        const auto hand = [&widget](std::unique_ptr<IOrluneImage> pFrame, int) {
            std::shared_ptr<IOrluneImage> spFrame(std::move(pFrame));
            QMetaObject::invokeMethod(
                &widget, [&widget, spFrame] { widget.setFrame(spFrame); }, Qt::QueuedConnection);
        };
        // Unmeasured: the process's first large pictures pay the allocator's
        // and the server's first-time costs, which the baseline must not
        // carry alone.
        (void)RunFrames([] {}, hand, [] {}, 1);
        const auto figures = RunFrames([] {}, hand, [] {});
        if (figures.nShown == 0) {
            state.SkipWithError("no frame reached the screen");
            return;
        }
        g_dBaselineShownPerSecond = figures.dShownPerSecond;
        g_dBaselineDelayMs = figures.dDelayMeanMs;
        Report(state, figures);
    }
}

void BM_StudentDemoDisplay(benchmark::State& state) {
    for (auto _ : state) {
        // The application's hub without a core, with the production feature
        // controls; the bridge is the one the core would be given.
        auto spHub = orlune::CStudentClassroomManager::Create({});
        const auto spBridge = spHub->GetClassroomEvents();
        const auto figures =
            RunFrames([&spBridge] { spBridge->OnDemoStart(std::make_shared<CBenchDemoData>()); },
                      [&spBridge](std::unique_ptr<IOrluneImage> pFrame, int i) {
                          spBridge->OnDemoUpdateFrame(std::move(pFrame));
                          // The teacher's pointer wanders over the left part of the screen.
                          spBridge->OnDemoSetCursorPosition(static_cast<std::int16_t>(200 + (i * 37) % 1400),
                                                            static_cast<std::int16_t>(100 + (i * 23) % 800));
                      },
                      [&spBridge] { spBridge->OnDemoStop(); });
        spHub->uninit();
        if (figures.nShown == 0) {
            state.SkipWithError("no frame reached the screen");
            return;
        }
        Report(state, figures);
        if (g_dBaselineShownPerSecond > 0) {
            state.counters["ratio_shown_to_bare"] = figures.dShownPerSecond / g_dBaselineShownPerSecond;
        }
        if (g_dBaselineDelayMs > 0) {
            state.counters["ratio_delay_to_bare"] = figures.dDelayMeanMs / g_dBaselineDelayMs;
        }
    }
}

}  // namespace

BENCHMARK(BM_BareWidget)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_StudentDemoDisplay)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        const std::string strOption = "--demo-seconds=";
        if (strArg.rfind(strOption, 0) == 0) {
            g_nSeconds = std::max(1, std::atoi(strArg.c_str() + strOption.size()));
        }
    }
    orlune::test::XvfbServer server;
    if (!server.Start("1920x1080x24", 30000)) {
        std::fprintf(stderr, "bench_student_demo needs Xvfb: %s\n", server.Error().c_str());
        return 1;
    }
    g_nServerPid = server.Pid();
    ::setenv("DISPLAY", server.Name().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The hub reads the user's preferences: a home of the benchmark's own.
    const auto home = orlune::test::MakeTempFolder("orlune-bench-student-demo-");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    std::filesystem::create_directories(home / "run");
    ::chmod((home / "run").c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    // The process set up as the application's own is; the baseline runs
    // under the same settings.
    orlune::CStudentAppDelegate::ConfigureProcess();
    {
        QApplication app(argc, argv);
        CBenchSummary::Get().RecordCounters(
            "shown", {"demo frames shown per second", "BM_StudentDemoDisplay", "shown_per_s",
                      "a bare widget showing the same frames", "", "ratio_shown_to_bare", "frames/s",
                      CBenchSummary::Aim::eNone, 0, false});
        CBenchSummary::Get().RecordCounters(
            "delay", {"mean delay from frame to screen", "BM_StudentDemoDisplay", "delay_ms_mean",
                      "a bare widget showing the same frames", "", "ratio_delay_to_bare", "ms",
                      CBenchSummary::Aim::eNone, 0, false});
        CBenchSummary::RunSpecified();
    }
    benchmark::Shutdown();
    std::error_code error;
    std::filesystem::remove_all(home, error);
    CBenchSummary::Get().Print("bench_student_demo");
    return 0;
}
