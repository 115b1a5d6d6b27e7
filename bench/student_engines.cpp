// The student's picture engines at 1920 x 1080 on a synthetic screen, each
// beside a baseline written in the benchmark itself (bench/PlainBaselines.h:
// the C library and TurboJPEG called directly, never the product's code),
// measured in the same iterations:
// - a remote-control frame with nothing changed (capture, search, frame end
//   to the stream connection) against one memcmp of the frame's bytes;
//   "ratio_to_bound" is frame time over memcmp time (aim: at most 3), and
//   "beyond_copy_ratio" the same for what the frame costs beyond a plain
//   copy of the frame's bytes shared out over as many plain threads as the
//   engine has workers: the longest band of the fastest round, timed inside
//   the bands (aim: at most 2);
//   "capture_search_allocs" counts the heap blocks that capturing and
//   searching an unchanged frame asks for after the first (aim: 0), by a
//   tile provider of its own on the same screen, and "allocs_per_frame"
//   those of the whole frame (its frame-end message included);
// - a remote-control frame with every tile changed against the same 510
//   tiles encoded with TurboJPEG by as many plain threads as the engine has
//   workers, each thread with its own handle, released together by a
//   barrier; "ratio_to_team" is the team's time over the frame's (aim: at
//   least 0.5). One plain thread's encode over the worker count, the bound
//   a shared machine never reaches, is printed beside it;
// - a 300 x 170 thumbnail (capture, area average, encode) against a plain
//   box average of the same screen's pixels and one TurboJPEG call into a
//   buffer kept from frame to frame: what the thumbnail does, since its
//   capture lends it the screen's pixels and copies nothing; "ratio_to_bound"
//   is thumbnail time over that (aim: at most 1.5), "ratio_to_capture"
//   thumbnail time over a full-size capture alone (which copies the frame).
//   The product's area average does more than the plain box: it weighs the
//   source pixels that a target pixel's area covers only in part.
//   "load_1min" is the machine's load average when the row ends.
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
#include "DisplayCommon.h"
#include "DisplaySynthetic.h"
#include "MachineLoad.h"
#include "OrluneImage.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneMockSocket.h"
#include "PlainBaselines.h"
#include "OrluneRemoteControlEngine.h"
#include "OrluneThumbnailSenderEngine.h"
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
    double dPlainCopyMs = -1;
    double dAllocsPerFrame = -1;
    double dSearchAllocs = -1;
    double dFullMs = -1;
    double dEncodeOneThreadMs = -1;
    double dEncodeTeamMs = -1;
    unsigned nThreads = 0;
    double dThumbnailMs = -1;
    double dThumbnailBoundMs = -1;
    // The machine's load when each of the three was measured.
    double dUnchangedLoad = -1;
    double dFullLoad = -1;
    double dThumbnailLoad = -1;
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
    // The copy a capture cannot avoid, shared out in bands over as many
    // plain threads as the engine has workers. A round's copy costs its
    // longest band, timed inside the band, so that the threads' wake-up on
    // a busy machine is not counted as copying; the fastest round is kept,
    // so that the frame is credited with no more than the copy can cost.
    orlune::bench::CPlainTeam team(Platform::System::GetMaxHWThreads());
    std::vector<std::uint8_t> copied(pixels.size());
    std::vector<double> bandSeconds(team.Count());
    const orlune::bench::CPlainTeam::Job copyBands = [&](unsigned index, unsigned count) {
        const auto bandStart = Clock::now();
        const std::size_t rows = kHeight;
        const std::size_t first = rows * index / count;
        const std::size_t last = rows * (index + 1) / count;
        const std::size_t row = std::size_t{kWidth} * 4;
        std::memcpy(copied.data() + first * row, pixels.data() + first * row, (last - first) * row);
        bandSeconds[index] = std::chrono::duration<double>(Clock::now() - bandStart).count();
    };
    CTilesProvider provider(kTile, kTile, COrluneRemoteControlEngine::kTileQuality);
    provider.GetChangedTiles();
    provider.GetChangedTiles();
    Clock::duration spent{};
    Clock::duration compared{};
    double copiedSeconds = 1e9;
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
        team.Round(copyBands);
        copiedSeconds = std::min(copiedSeconds, *std::max_element(bandSeconds.begin(), bandSeconds.end()));
        benchmark::DoNotOptimize(copied.data());
        spent += framed - start;
        compared += comparedAt - framed;
    }
    const auto iterations = static_cast<double>(state.iterations());
    const double frame = std::chrono::duration<double>(spent).count() / iterations;
    const double memcmpSeconds = std::chrono::duration<double>(compared).count() / iterations;
    const double plainCopy = copiedSeconds;
    state.counters["frame_ms"] = frame * 1e3;
    state.counters["memcmp_ms"] = memcmpSeconds * 1e3;
    state.counters["plain_copy_ms"] = plainCopy * 1e3;
    state.counters["ratio_to_bound"] = frame / memcmpSeconds;  // aim <= 3
    // What the engine adds to the copy it cannot avoid, against memcmp.
    state.counters["beyond_copy_ratio"] = (frame - plainCopy) / memcmpSeconds;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / iterations;
    state.counters["capture_search_allocs"] = static_cast<double>(searchAllocations) / iterations;
    g_figures.dUnchangedMs = frame * 1e3;
    g_figures.dMemcmpMs = memcmpSeconds * 1e3;
    g_figures.dPlainCopyMs = plainCopy * 1e3;
    g_figures.dAllocsPerFrame = static_cast<double>(allocations) / iterations;
    g_figures.dSearchAllocs = static_cast<double>(searchAllocations) / iterations;
    g_figures.dUnchangedLoad = orlune::bench::LoadAverage();
    engine->StopRemoteControlEngineSender();
    Platform::InstallBackends(nullptr, nullptr);
}

void RemoteControlFrameFullyChanged(benchmark::State& state) {
    const std::vector<std::uint8_t> pictures[] = {MakePixels(1), MakePixels(2)};
    const auto screen = UseScreen(pictures[0]);
    auto engine = MakeStreamingEngine();
    engine->ExecuteTask();
    // The same tiles encoded by plain code: on one thread, and on as many
    // plain threads as the engine has workers, each with its own handle.
    const unsigned threads = Platform::System::GetMaxHWThreads();
    orlune::bench::CPlainTileEncoder oneEncoder(kTile, COrluneRemoteControlEngine::kTileQuality);
    orlune::bench::CPlainTeam team(threads);
    std::vector<orlune::bench::CPlainTileEncoder> encoders;
    for (unsigned n = 0; n < team.Count(); ++n) {
        encoders.emplace_back(kTile, COrluneRemoteControlEngine::kTileQuality);
    }
    const std::uint8_t* teamFrame = pictures[1].data();
    const orlune::bench::CPlainTeam::Job encodeShare = [&](unsigned index, unsigned count) {
        benchmark::DoNotOptimize(encoders[index].EncodeEvery(teamFrame, kWidth, kHeight, index, count));
    };
    std::size_t next = 1;
    Clock::duration spent{};
    Clock::duration encoded{};
    double teamSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        screen->SetPicture(kScreen, pictures[next]);
        teamFrame = pictures[next].data();
        next = 1 - next;
        state.ResumeTiming();
        const auto start = Clock::now();
        benchmark::DoNotOptimize(engine->ExecuteTask());
        const auto framed = Clock::now();
        benchmark::DoNotOptimize(oneEncoder.EncodeEvery(teamFrame, kWidth, kHeight, 0, 1));
        spent += framed - start;
        encoded += Clock::now() - framed;
        teamSeconds += team.Round(encodeShare);
    }
    const auto iterations = static_cast<double>(state.iterations());
    const double frame = std::chrono::duration<double>(spent).count() / iterations;
    const double oneThread = std::chrono::duration<double>(encoded).count() / iterations;
    const double onTeam = teamSeconds / iterations;
    state.counters["frame_ms"] = frame * 1e3;
    state.counters["encode_1_thread_ms"] = oneThread * 1e3;
    state.counters["encode_team_ms"] = onTeam * 1e3;
    state.counters["ratio_to_team"] = onTeam / frame;  // aim >= 0.5
    state.counters["tiles"] = orlune::bench::CPlainTileEncoder::Cells(kWidth, kHeight, kTile);
    g_figures.dFullMs = frame * 1e3;
    g_figures.dEncodeOneThreadMs = oneThread * 1e3;
    g_figures.dEncodeTeamMs = onTeam * 1e3;
    g_figures.dFullLoad = orlune::bench::LoadAverage();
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
    std::vector<std::uint32_t> sums;
    std::vector<std::uint8_t> averaged(std::size_t{fitWidth} * fitHeight * 4);
    std::vector<std::uint8_t> encoded(tjBufSize(fitWidth, fitHeight, TJSAMP_444));
    const orlune::bench::PlainJpeg compressor(tjInitCompress());
    const auto byHand = [&] {
        orlune::bench::PlainBoxAverage(pixels.data(), kWidth, kHeight, averaged.data(), fitWidth, fitHeight, sums);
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
    state.counters["load_1min"] = orlune::bench::LoadAverage();
    g_figures.dThumbnailMs = thumbnail * 1e3;
    g_figures.dThumbnailBoundMs = byHandSeconds * 1e3;
    g_figures.dThumbnailLoad = orlune::bench::LoadAverage();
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
        summary.RecordRatio("unchanged_frame",
                            "unchanged remote-control frame, capture included: " + ms(f.dUnchangedMs),
                            "one memcmp of the frame: " + ms(f.dMemcmpMs), f.dUnchangedMs / f.dMemcmpMs, Aim::eAtMost,
                            3.0, f.dUnchangedLoad);
        summary.RecordRatio("unchanged_beyond_copy",
                            "the same frame beyond a plain copy of its bytes shared by " +
                                std::to_string(Platform::System::GetMaxHWThreads()) + " plain threads (longest band " +
                                ms(f.dPlainCopyMs) + "): " + ms(f.dUnchangedMs - f.dPlainCopyMs),
                            "one memcmp of the frame: " + ms(f.dMemcmpMs),
                            (f.dUnchangedMs - f.dPlainCopyMs) / f.dMemcmpMs, Aim::eAtMost, 2.0, f.dUnchangedLoad);
        summary.RecordValue("unchanged_allocations",
                            "heap blocks asked for by the capture and search of an unchanged frame after the first: " +
                                CBenchSummary::Decimal(f.dSearchAllocs),
                            "the whole frame with its frame-end message: " + CBenchSummary::Decimal(f.dAllocsPerFrame),
                            std::nan(""), f.dSearchAllocs, "blocks", Aim::eAtMost, 0.0, f.dUnchangedLoad);
    }
    if (f.dFullMs > 0 && f.nThreads > 0 && f.dEncodeTeamMs > 0) {
        summary.RecordRatio(
            "full_change_on_workers",
            "fully changed remote-control frame on " + std::to_string(f.nThreads) + " workers: " + ms(f.dFullMs),
            std::to_string(f.nThreads) + " plain threads encoding its tiles: " + ms(f.dEncodeTeamMs),
            f.dEncodeTeamMs / f.dFullMs, Aim::eAtLeast, 0.5, f.dFullLoad);
        summary.RecordRatio(
            "full_change_ideal", "the same frame against the ideal split, which a shared machine never reaches",
            "one plain thread's encode over " + std::to_string(f.nThreads) + ": " +
                ms(f.dEncodeOneThreadMs / f.nThreads) + " (plain threads " +
                CBenchSummary::Decimal(f.dEncodeTeamMs * f.nThreads / f.dEncodeOneThreadMs) + " times the ideal)",
            f.dEncodeOneThreadMs / (f.nThreads * f.dFullMs), Aim::eNone, 0, f.dFullLoad);
    }
    if (f.dThumbnailMs >= 0 && f.dThumbnailBoundMs > 0) {
        summary.RecordRatio(
            "thumbnail",
            std::to_string(kThumbWidth) + "x" + std::to_string(kThumbHeight) + " thumbnail: " + ms(f.dThumbnailMs),
            "a plain box average and one encode: " + ms(f.dThumbnailBoundMs) +
                "; the product's area average also weighs the pixels a target pixel covers in part",
            f.dThumbnailMs / f.dThumbnailBoundMs, Aim::eAtMost, 1.5, f.dThumbnailLoad);
    }
}

}  // namespace

BENCHMARK(RemoteControlFrameUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RemoteControlFrameFullyChanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Thumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CBenchSummary::RunSpecified();
    benchmark::Shutdown();
    RecordSummary();
    CBenchSummary::Get().Print("bench_student_engines");
    return 0;
}
