// The student's picture engines at 1920 x 1080 on a synthetic screen, each
// beside the physical limit it works against, measured in the same
// iterations:
// - a remote-control frame with nothing changed (capture, search, frame end
//   to the stream connection) against one memcmp of the frame's bytes;
//   "ratio_to_bound" is frame time over memcmp time (aim: at most 3), and
//   "beyond_capture_ratio" the same for what the frame costs beyond one
//   capture of the screen, measured beside it with its copy shared out over
//   as many workers as the engine's (aim: at most 2);
//   "capture_search_allocs" counts the heap blocks that capturing and
//   searching an unchanged frame asks for after the first (aim: 0), by a
//   tile provider of its own on the same screen, and "allocs_per_frame"
//   those of the whole frame (its frame-end message included);
// - a remote-control frame with every tile changed against encoding the same
//   510 tiles on one thread with TurboJPEG, spread over the tile workers;
//   "ratio_to_bound" is that bound over frame time (aim: at least 0.5);
// - a 300 x 170 thumbnail (capture, area average, encode) against the same
//   steps done by hand on the frame's bytes: one copy of the frame, the
//   area-averaging resampler, one TurboJPEG call into a buffer kept from
//   frame to frame; "ratio_to_bound" is thumbnail time over that (aim: at
//   most 1.5), "ratio_to_capture" thumbnail time over a capture alone.
// The stream connection's socket is a mock that reports every write done at
// once, so the frames measure the engine's own work. A summary of the aims
// closes the output.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchSummary.h"
#include "BgraResampler.h"
#include "DisplayCommon.h"
#include "DisplaySynthetic.h"
#include "OrluneImage.h"
#include "OrluneJpegHandle.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneMockSocket.h"
#include "OrluneRemoteControlEngine.h"
#include "OrluneThumbnailSenderEngine.h"
#include "OrluneTile.h"
#include "OrluneWorkerPool.h"
#include "PlatformBackends.h"
#include "ScreenGrabber.h"
#include "ScreenThumbnailer.h"
#include "SystemCommon.h"
#include "TilesProvider.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint16_t kWidth = 1920;
constexpr std::uint16_t kHeight = 1080;
constexpr std::uint16_t kTile = 64;
constexpr Platform::DisplayId kScreen = 1;
constexpr std::uint32_t kPeer = 0x0100007F;
constexpr std::uint16_t kThumbWidth = 300;
constexpr std::uint16_t kThumbHeight = 170;
constexpr int kThumbQuality = 70;

// The figures for the closing summary; -1 until measured.
struct CFigures {
    double dUnchangedMs = -1;
    double dMemcmpMs = -1;
    double dCaptureMs = -1;
    double dAllocsPerFrame = -1;
    double dSearchAllocs = -1;
    double dFullMs = -1;
    double dEncodeOneThreadMs = -1;
    unsigned nThreads = 0;
    double dThumbnailMs = -1;
    double dThumbnailBoundMs = -1;
};
CFigures g_figures;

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
    engine->ExecuteTask();  // buffers that only a second frame readies
    // The engine's team shares out the copy of a grabbed frame; the capture
    // measured beside it is shared out over as many workers, so that what
    // the frame costs beyond it stays what the engine adds.
    CScreenGrabber grabber;
    COrluneWorkerPool team(Platform::System::GetMaxHWThreads());
    std::atomic<std::uint32_t> nextLine{0};
    std::uint32_t lineCount = 0;
    const Platform::Display::LineCopy* lineCopy = nullptr;
    const std::function<void(unsigned)> copyBands = [&](unsigned) {
        const std::uint32_t band = std::max(1u, lineCount / (team.GetWorkers() * 4));
        for (std::uint32_t first = nextLine.fetch_add(band); first < lineCount; first = nextLine.fetch_add(band)) {
            (*lineCopy)(first, std::min(lineCount, first + band));
        }
    };
    grabber.SetLineSpreader([&](std::uint32_t lines, const Platform::Display::LineCopy& copy) {
        lineCopy = &copy;
        lineCount = lines;
        nextLine.store(0);
        team.Run(copyBands);
    });
    OrluneImage raw(orlune::eImageRaw);
    grabber.CaptureAtDefaultSize(raw);
    CTilesProvider provider(kTile, kTile, COrluneRemoteControlEngine::kTileQuality);
    provider.GetChangedTiles();
    provider.GetChangedTiles();
    Clock::duration spent{};
    Clock::duration compared{};
    Clock::duration captured{};
    std::uint64_t allocations = 0;
    std::uint64_t searchAllocations = 0;
    for (auto _ : state) {
        const std::uint64_t searchBefore = orlune::bench::Allocations();
        benchmark::DoNotOptimize(provider.GetChangedTiles().size());
        searchAllocations += orlune::bench::Allocations() - searchBefore;
        const std::uint64_t allocationsBefore = orlune::bench::Allocations();
        const auto start = Clock::now();
        benchmark::DoNotOptimize(engine->ExecuteTask());
        const auto framed = Clock::now();
        allocations += orlune::bench::Allocations() - allocationsBefore;
        benchmark::DoNotOptimize(std::memcmp(pixels.data(), copy.data(), pixels.size()));
        const auto comparedAt = Clock::now();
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
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / iterations;
    state.counters["capture_search_allocs"] = static_cast<double>(searchAllocations) / iterations;
    g_figures.dUnchangedMs = frame * 1e3;
    g_figures.dMemcmpMs = memcmpSeconds * 1e3;
    g_figures.dCaptureMs = capture * 1e3;
    g_figures.dAllocsPerFrame = static_cast<double>(allocations) / iterations;
    g_figures.dSearchAllocs = static_cast<double>(searchAllocations) / iterations;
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
    state.counters["ratio_to_bound"] = oneThread / (threads * frame);  // aim >= 0.5
    state.counters["tiles"] = static_cast<double>(crops.size());
    g_figures.dFullMs = frame * 1e3;
    g_figures.dEncodeOneThreadMs = oneThread * 1e3;
    g_figures.nThreads = threads;
    engine->StopRemoteControlEngineSender();
    Platform::InstallBackends(nullptr, nullptr);
}

void Thumbnail(benchmark::State& state) {
    const auto pixels = MakePixels(1);
    const auto screen = UseScreen(pixels);
    CScreenThumbnailer thumbnailer;
    CScreenGrabber grabber;
    const Platform::DisplayId main = Platform::Display(0).GetMainSourceID();
    // The same steps by hand, into buffers kept from frame to frame.
    std::uint16_t fitWidth = kThumbWidth;
    std::uint16_t fitHeight = kThumbHeight;
    OrluneImage::ScaleSizeByAspect(kWidth, kHeight, fitWidth, fitHeight);
    std::vector<std::uint8_t> copied(pixels.size());
    std::vector<std::uint8_t> averaged(std::size_t{fitWidth} * fitHeight * 4);
    std::vector<std::uint8_t> encoded(tjBufSize(fitWidth, fitHeight, TJSAMP_444));
    const orlune::JpegHandle compressor = orlune::MakeJpegCompressor();
    const auto byHand = [&] {
        std::memcpy(copied.data(), pixels.data(), pixels.size());
        const Platform::BgraResampler::View view{copied.data(), kWidth, kHeight, std::size_t{kWidth} * 4};
        Platform::BgraResampler::Resample(view, averaged.data(), fitWidth, fitHeight, orlune::eResampleMedium, true);
        unsigned char* jpeg = encoded.data();
        unsigned long jpegSize = encoded.size();
        return tjCompress2(compressor.get(), averaged.data(), fitWidth, 0, fitHeight, TJPF_BGRA, &jpeg, &jpegSize,
                           TJSAMP_444, kThumbQuality, TJFLAG_FASTDCT | TJFLAG_NOREALLOC) == 0;
    };
    OrluneImage raw(orlune::eImageRaw);
    Clock::duration spent{};
    Clock::duration bound{};
    Clock::duration captured{};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        OrluneImage jpeg(orlune::eImageJpeg);
        benchmark::DoNotOptimize(
            COrluneThumbnailSenderEngine::MakeThumbnail(thumbnailer, kThumbWidth, kThumbHeight, kThumbQuality, jpeg));
        const auto made = Clock::now();
        benchmark::DoNotOptimize(byHand());
        const auto handMade = Clock::now();
        benchmark::DoNotOptimize(grabber.CaptureAtDefaultSize({main}, raw));
        spent += made - start;
        bound += handMade - made;
        captured += Clock::now() - handMade;
        bytes = jpeg.GetPixelData() ? jpeg.GetPixelData()->GetLength() : 0;
    }
    const auto iterations = static_cast<double>(state.iterations());
    const double thumbnail = std::chrono::duration<double>(spent).count() / iterations;
    const double byHandSeconds = std::chrono::duration<double>(bound).count() / iterations;
    const double capture = std::chrono::duration<double>(captured).count() / iterations;
    state.counters["thumbnail_ms"] = thumbnail * 1e3;
    state.counters["bound_ms"] = byHandSeconds * 1e3;
    state.counters["capture_ms"] = capture * 1e3;
    state.counters["ratio_to_bound"] = thumbnail / byHandSeconds;  // aim <= 1.5
    state.counters["ratio_to_capture"] = thumbnail / capture;
    state.counters["jpeg_bytes"] = static_cast<double>(bytes);
    g_figures.dThumbnailMs = thumbnail * 1e3;
    g_figures.dThumbnailBoundMs = byHandSeconds * 1e3;
    Platform::InstallBackends(nullptr, nullptr);
}

void RecordSummary() {
    const CFigures& f = g_figures;
    using Aim = CBenchSummary::Aim;
    auto& summary = CBenchSummary::Get();
    const auto ms = [](double value) { return CBenchSummary::Value(value, "ms"); };
    char title[64];
    std::snprintf(title, sizeof title, "%ux%u synthetic screen", kWidth, kHeight);
    summary.SetTitle(title);
    if (f.dUnchangedMs >= 0 && f.dMemcmpMs > 0) {
        summary.RecordRatio(
            "unchanged_frame", "unchanged remote-control frame, capture included: " + ms(f.dUnchangedMs),
            "one memcmp of the frame: " + ms(f.dMemcmpMs), f.dUnchangedMs / f.dMemcmpMs, Aim::eAtMost, 3.0);
        summary.RecordRatio("unchanged_beyond_capture",
                            "the same frame beyond a capture whose copy " +
                                std::to_string(Platform::System::GetMaxHWThreads()) +
                                " workers share: " + ms(f.dUnchangedMs - f.dCaptureMs),
                            "one memcmp of the frame: " + ms(f.dMemcmpMs),
                            (f.dUnchangedMs - f.dCaptureMs) / f.dMemcmpMs, Aim::eAtMost, 2.0);
        summary.RecordValue("unchanged_allocations",
                            "heap blocks asked for by the capture and search of an unchanged frame after the first: " +
                                CBenchSummary::Decimal(f.dSearchAllocs),
                            "the whole frame with its frame-end message: " + CBenchSummary::Decimal(f.dAllocsPerFrame),
                            std::nan(""), f.dSearchAllocs, "blocks", Aim::eAtMost, 0.0);
    }
    if (f.dFullMs > 0 && f.nThreads > 0) {
        summary.RecordRatio(
            "full_change_on_workers",
            "fully changed remote-control frame on " + std::to_string(f.nThreads) + " workers: " + ms(f.dFullMs),
            "one thread encoding its tiles: " + ms(f.dEncodeOneThreadMs) + ", over " + std::to_string(f.nThreads) +
                ": " + ms(f.dEncodeOneThreadMs / f.nThreads),
            f.dEncodeOneThreadMs / (f.nThreads * f.dFullMs), Aim::eAtLeast, 0.5);
    }
    if (f.dThumbnailMs >= 0 && f.dThumbnailBoundMs > 0) {
        summary.RecordRatio(
            "thumbnail",
            std::to_string(kThumbWidth) + "x" + std::to_string(kThumbHeight) + " thumbnail: " + ms(f.dThumbnailMs),
            "copy, area average and encode by hand: " + ms(f.dThumbnailBoundMs), f.dThumbnailMs / f.dThumbnailBoundMs,
            Aim::eAtMost, 1.5);
    }
}

}  // namespace

BENCHMARK(RemoteControlFrameUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RemoteControlFrameFullyChanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Thumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RecordSummary();
    CBenchSummary::Get().Print("bench_student_engines");
    return 0;
}
