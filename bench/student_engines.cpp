// The student's picture engines at 1920 x 1080 on a synthetic screen, each
// beside the physical limit it works against, measured in the same
// iterations:
// - a remote-control frame with nothing changed (capture, search, frame end
//   to the stream connection) against one memcmp of the frame's bytes;
//   "ratio_to_bound" is frame time over memcmp time (goal: at most 2), and
//   "beyond_capture_ratio" the same for what the frame costs beyond one
//   capture of the screen, measured beside it;
// - a remote-control frame with every tile changed against encoding the same
//   510 tiles on one thread with TurboJPEG, spread over the tile workers;
//   "ratio_to_bound" is that bound over frame time (goal: at least 0.8);
// - a 300 x 170 thumbnail (capture, resample, encode) against the capture
//   alone; "ratio_to_capture" is thumbnail time over capture time.
// The stream connection's socket is a mock that reports every write done at
// once, so the frames measure the engine's own work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "DisplayCommon.h"
#include "DisplaySynthetic.h"
#include "OrluneImage.h"
#include "OrluneJpegHandle.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneMockSocket.h"
#include "OrluneRemoteControlEngine.h"
#include "OrluneThumbnailSenderEngine.h"
#include "OrluneTile.h"
#include "PlatformBackends.h"
#include "ScreenGrabber.h"
#include "SystemCommon.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint16_t kWidth = 1920;
constexpr std::uint16_t kHeight = 1080;
constexpr std::uint16_t kTile = 64;
constexpr Platform::DisplayId kScreen = 1;
constexpr std::uint32_t kPeer = 0x0100007F;

// Screen-like content: smooth ramps with sharp blocks, opaque; seed moves
// every pixel.
std::vector<std::uint8_t> MakePixels(std::uint32_t seed) {
    std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * 4);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &pixels[(std::size_t{y} * kWidth + x) * 4];
            const bool block = ((x / 37 + y / 23 + seed) % 5) == 0;
            p[0] = static_cast<std::uint8_t>(block ? 200 : (x + seed) & 0xFF);
            p[1] = static_cast<std::uint8_t>(block ? 30 : (y * 2 + seed) & 0xFF);
            p[2] = static_cast<std::uint8_t>(block ? 90 : ((x ^ y) + seed) & 0xFF);
            p[3] = 0xFF;
        }
    }
    return pixels;
}

std::shared_ptr<Platform::DisplaySynthetic> UseScreen(const std::vector<std::uint8_t>& pixels) {
    auto screen = std::make_shared<Platform::DisplaySynthetic>();
    screen->AddDisplay(kScreen, 0, 0, kWidth, kHeight, true);
    screen->SetPicture(kScreen, pixels);
    Platform::InstallBackends(screen, screen);
    return screen;
}

// The teacher's end of a connection: written to at once, from kPeer.
class CPeerSocket : public COrluneMockSocket {
public:
    std::uint32_t GetIPAddress(bool remote) const override { return remote ? kPeer : 0; }
};

// An engine whose stream connection is a mock, with its own worker stopped
// so that the benchmark runs the frames itself.
std::shared_ptr<COrluneRemoteControlEngine> MakeStreamingEngine() {
    auto engine = std::make_shared<COrluneRemoteControlEngine>(1007);
    engine->SetPeerAddress(kPeer);
    engine->StartRemoteControlEngineSender(0);
    for (int i = 0; i < 2; ++i) {
        auto socket = std::make_shared<CPeerSocket>();
        socket->Connect(kPeer, 1);
        engine->OnAccept(socket);
    }
    engine->COrluneBaseQueue<COrluneMessageBase>::Stop(true);
    return engine;
}

void RemoteControlFrameUnchanged(benchmark::State& state) {
    const auto pixels = MakePixels(1);
    const auto screen = UseScreen(pixels);
    const auto copy = pixels;
    auto engine = MakeStreamingEngine();
    engine->ExecuteTask();  // the grid and every tile once
    CScreenGrabber grabber;
    Clock::duration spent{};
    Clock::duration compared{};
    Clock::duration captured{};
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(engine->ExecuteTask());
        const auto framed = Clock::now();
        benchmark::DoNotOptimize(std::memcmp(pixels.data(), copy.data(), pixels.size()));
        const auto comparedAt = Clock::now();
        OrluneImage raw(orlune::eImageRaw);
        benchmark::DoNotOptimize(grabber.CaptureAtDefaultSize(raw));
        spent += framed - start;
        compared += comparedAt - framed;
        captured += Clock::now() - comparedAt;
    }
    const auto iterations = static_cast<double>(state.iterations());
    const double frame = std::chrono::duration<double>(spent).count() / iterations;
    const double memcmpSeconds = std::chrono::duration<double>(compared).count() / iterations;
    const double capture = std::chrono::duration<double>(captured).count() / iterations;
    state.counters["frame_ms"] = frame * 1e3;
    state.counters["memcmp_ms"] = memcmpSeconds * 1e3;
    state.counters["capture_ms"] = capture * 1e3;
    state.counters["ratio_to_bound"] = frame / memcmpSeconds;  // goal <= 2
    // What the engine adds to the capture it cannot avoid, against memcmp.
    state.counters["beyond_capture_ratio"] = (frame - capture) / memcmpSeconds;
    engine->StopRemoteControlEngineSender();
    Platform::InstallBackends(nullptr, nullptr);
}

void RemoteControlFrameFullyChanged(benchmark::State& state) {
    const std::vector<std::uint8_t> pictures[] = {MakePixels(1), MakePixels(2)};
    const auto screen = UseScreen(pictures[0]);
    auto engine = MakeStreamingEngine();
    engine->ExecuteTask();
    // The tiles of the second picture, cropped beforehand, for the
    // single-thread encode.
    OrluneImage second = OrluneImage::CreateRawImage(kWidth, kHeight, 32, false);
    std::memcpy(second.GetPixelData()->GetData(), pictures[1].data(), pictures[1].size());
    std::vector<OrluneImage> crops;
    for (std::uint32_t y = 0; y < kHeight; y += kTile) {
        for (std::uint32_t x = 0; x < kWidth; x += kTile) {
            OrluneImage crop(orlune::eImageRaw);
            second.GetCroppedImage(x, y, kTile, kTile, crop);
            crops.push_back(std::move(crop));
        }
    }
    const orlune::JpegHandle compressor = orlune::MakeJpegCompressor();
    const unsigned threads = Platform::System::GetMaxHWThreads();
    std::size_t next = 1;
    Clock::duration spent{};
    Clock::duration encoded{};
    for (auto _ : state) {
        state.PauseTiming();
        screen->SetPicture(kScreen, pictures[next]);
        next = 1 - next;
        state.ResumeTiming();
        const auto start = Clock::now();
        benchmark::DoNotOptimize(engine->ExecuteTask());
        const auto framed = Clock::now();
        for (const OrluneImage& crop : crops) {
            OrluneTile tile(orlune::eImageJpeg);
            benchmark::DoNotOptimize(crop.GetAsJpeg(compressor.get(), COrluneRemoteControlEngine::kTileQuality, tile));
        }
        spent += framed - start;
        encoded += Clock::now() - framed;
    }
    const auto iterations = static_cast<double>(state.iterations());
    const double frame = std::chrono::duration<double>(spent).count() / iterations;
    const double oneThread = std::chrono::duration<double>(encoded).count() / iterations;
    state.counters["frame_ms"] = frame * 1e3;
    state.counters["encode_1_thread_ms"] = oneThread * 1e3;
    state.counters["ratio_to_bound"] = oneThread / (threads * frame);  // goal >= 0.8
    state.counters["tiles"] = static_cast<double>(crops.size());
    engine->StopRemoteControlEngineSender();
    Platform::InstallBackends(nullptr, nullptr);
}

void Thumbnail(benchmark::State& state) {
    const auto screen = UseScreen(MakePixels(1));
    CScreenGrabber grabber;
    const Platform::DisplayId main = Platform::Display(0).GetMainSourceID();
    Clock::duration spent{};
    Clock::duration captured{};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        OrluneImage jpeg(orlune::eImageJpeg);
        benchmark::DoNotOptimize(COrluneThumbnailSenderEngine::MakeThumbnail(grabber, 300, 170, 70, jpeg));
        const auto made = Clock::now();
        OrluneImage raw(orlune::eImageRaw);
        benchmark::DoNotOptimize(grabber.CaptureAtDefaultSize({main}, raw));
        spent += made - start;
        captured += Clock::now() - made;
        bytes = jpeg.GetPixelData() ? jpeg.GetPixelData()->GetLength() : 0;
    }
    const auto iterations = static_cast<double>(state.iterations());
    const double thumbnail = std::chrono::duration<double>(spent).count() / iterations;
    const double capture = std::chrono::duration<double>(captured).count() / iterations;
    state.counters["thumbnail_ms"] = thumbnail * 1e3;
    state.counters["capture_ms"] = capture * 1e3;
    state.counters["ratio_to_capture"] = thumbnail / capture;
    state.counters["jpeg_bytes"] = static_cast<double>(bytes);
    Platform::InstallBackends(nullptr, nullptr);
}

}  // namespace

BENCHMARK(RemoteControlFrameUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RemoteControlFrameFullyChanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Thumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
