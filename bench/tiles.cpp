// The tile search and the tile joiner next to the physical limits they work
// against, measured in the same iterations (so both see the same load); the
// baselines are written here (bench/PlainBaselines.h), never the product's
// own code:
// - no change: comparing a frame with its cache cannot beat one memcmp of the
//   frame's bytes; "ratio_to_bound" is search time over memcmp time (goal: at
//   most 2);
// - full change: encoding is the work; the bound is the same 64 x 64 tiles
//   encoded by as many plain threads, each calling tjCompress2 with a handle
//   of its own, released together by a barrier, and "ratio_to_bound" is that
//   time over the search's (goal: at least 0.8); "ideal_ratio" is one plain
//   thread's encode time over the threads, against the search;
// - one pixel and 10 %: the bound is the memcmp time plus the changed tiles
//   encoded by the plain threads, and "ratio_to_bound" is bound time over
//   search time;
// - joiner: "ratio_to_bound" is raw tjDecompress2 time for the same tiles,
//   each decoded into its place in a frame buffer as the joiner does (a tile
//   reaching past the edge decoded aside and its inside part copied), over
//   the joiner's time (goal: at least 0.8). The two take whole frames in
//   turn, the order swapped every round, and the ratio is the median of the
//   rounds' ratios; "spread" is the median frame over the fastest, for both;
//   "load_1min" is the machine's load average when the row ends.
// Pictures alternate between two versions that differ in the chosen share
// of tiles, so every search after the first finds exactly those tiles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BenchSummary.h"
#include "DisplaySynthetic.h"
#include "MachineLoad.h"
#include "OrluneImage.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneTile.h"
#include "PairedRounds.h"
#include "PlainBaselines.h"
#include "PlatformBackends.h"
#include "SystemCommon.h"
#include "TilesJoiner.h"
#include "TilesProvider.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint16_t kTile = 64;
constexpr std::uint8_t kQuality = 75;

struct Resolution {
    std::uint16_t width;
    std::uint16_t height;
};
constexpr Resolution kResolutions[] = {{1920, 1080}, {3840, 2160}};

enum Change { eNone = 0, eOnePixel = 1, eTenPercent = 2, eFull = 3 };
const char* const kChangeNames[] = {"none", "one_pixel", "ten_percent", "full"};

// Screen-like content: smooth ramps with sharp blocks, opaque.
OrluneImage MakePicture(Resolution r, std::uint32_t seed) {
    OrluneImage picture = OrluneImage::CreateRawImage(r.width, r.height, 32, false);
    std::uint8_t* data = picture.GetPixelData()->GetData();
    for (std::uint32_t y = 0; y < r.height; ++y) {
        for (std::uint32_t x = 0; x < r.width; ++x) {
            std::uint8_t* p = data + (std::size_t{y} * r.width + x) * 4;
            const bool block = ((x / 37 + y / 23 + seed) % 5) == 0;
            p[0] = static_cast<std::uint8_t>(block ? 200 : (x + seed) & 0xFF);
            p[1] = static_cast<std::uint8_t>(block ? 30 : (y * 2) & 0xFF);
            p[2] = static_cast<std::uint8_t>(block ? 90 : ((x ^ y) + seed) & 0xFF);
            p[3] = 0xFF;
        }
    }
    return picture;
}

// The tiles that the chosen change touches, numbered row by row.
std::vector<std::uint32_t> ChangedCells(const OrluneImage& picture, Change change) {
    const std::uint32_t cells = orlune::bench::CPlainTileEncoder::Cells(picture.GetWidth(), picture.GetHeight(), kTile);
    std::vector<std::uint32_t> picked;
    for (std::uint32_t index = 0; index < cells; ++index) {
        if (change == eFull || (change == eTenPercent && index % 10 == 0) ||
            (change == eOnePixel && index == cells / 2)) {
            picked.push_back(index);
        }
    }
    return picked;
}

// A copy of picture with one pixel changed in the chosen share of tiles.
OrluneImage Changed(const OrluneImage& picture, Change change) {
    OrluneImage copy(orlune::eImageRaw);
    picture.Duplicate(copy);
    const std::uint32_t columns = (picture.GetWidth() + kTile - 1) / kTile;
    for (const std::uint32_t index : ChangedCells(picture, change)) {
        const std::uint32_t x = (index % columns) * kTile + 5;
        const std::uint32_t y = (index / columns) * kTile + 5;
        copy.GetPixelData()->GetData()[(std::size_t{y} * picture.GetWidth() + x) * 4] ^= 0x80;
    }
    return copy;
}

// Keeps the display layer away from any real screen.
void UseNoScreen() {
    static const auto screen = std::make_shared<Platform::DisplaySynthetic>();
    Platform::InstallBackends(screen, screen);
}

// The search is timed here around the calls themselves, so that the ratio
// can be printed beside the benchmark's own figure.
void TileSearch(benchmark::State& state) {
    UseNoScreen();
    const std::size_t resolution = static_cast<std::size_t>(state.range(0));
    const auto change = static_cast<Change>(state.range(1));
    const auto threads = static_cast<std::uint8_t>(state.range(2));
    const OrluneImage a = MakePicture(kResolutions[resolution], 1);
    const OrluneImage b = Changed(a, change);
    Platform::System::OverrideMaxHWThreads(threads);
    CTilesProvider provider(kTile, kTile, kQuality);
    Platform::System::OverrideMaxHWThreads(0);
    provider.GetChangedTilesInImage(a);
    // The changed tiles encoded by plain code: one thread, and a team of as
    // many plain threads as the search has.
    const std::vector<std::uint32_t> changedCells = ChangedCells(b, change);
    const std::uint8_t* const changedPixels = b.GetPixelData()->GetData();
    orlune::bench::CPlainTileEncoder oneEncoder(kTile, kQuality);
    orlune::bench::CPlainTeam team(threads);
    std::vector<orlune::bench::CPlainTileEncoder> encoders;
    for (unsigned n = 0; n < team.Count(); ++n) {
        encoders.emplace_back(kTile, kQuality);
    }
    const orlune::bench::CPlainTeam::Job encodeShare = [&](unsigned index, unsigned count) {
        benchmark::DoNotOptimize(
            encoders[index].EncodeListed(changedPixels, b.GetWidth(), b.GetHeight(), changedCells, index, count));
    };
    OrluneImage copyOfA(orlune::eImageRaw);
    a.Duplicate(copyOfA);
    bool useB = true;
    Clock::duration spent{};
    Clock::duration compared{};
    Clock::duration encoded{};
    double teamSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(provider.GetChangedTilesInImage(useB ? b : a).size());
        const auto searched = Clock::now();
        benchmark::DoNotOptimize(
            std::memcmp(a.GetPixelData()->GetData(), copyOfA.GetPixelData()->GetData(), a.GetPixelData()->GetLength()));
        const auto memcmpDone = Clock::now();
        benchmark::DoNotOptimize(
            oneEncoder.EncodeListed(changedPixels, b.GetWidth(), b.GetHeight(), changedCells, 0, 1));
        spent += searched - start;
        compared += memcmpDone - searched;
        encoded += Clock::now() - memcmpDone;
        teamSeconds += team.Round(encodeShare);
        useB = !useB;
    }
    const auto iterations = static_cast<double>(state.iterations());
    const double perSearch = std::chrono::duration<double>(spent).count() / iterations;
    const double memcmpSeconds = std::chrono::duration<double>(compared).count() / iterations;
    const double encodeOneThread = std::chrono::duration<double>(encoded).count() / iterations;
    const double encodeTeam = teamSeconds / iterations;
    const double bound = memcmpSeconds + encodeTeam;
    double ratio = 0;
    if (change == eNone) {
        ratio = perSearch / memcmpSeconds;  // goal <= 2
    } else if (change == eFull) {
        ratio = encodeTeam / perSearch;  // goal >= 0.8
    } else {
        ratio = bound / perSearch;
    }
    state.counters["search_ms"] = perSearch * 1e3;
    state.counters["ratio_to_bound"] = ratio;
    state.counters["memcmp_ms"] = memcmpSeconds * 1e3;
    state.counters["bound_ms"] = change == eFull ? encodeTeam * 1e3 : bound * 1e3;
    state.counters["encode_1_thread_ms"] = encodeOneThread * 1e3;
    state.counters["ideal_ratio"] = encodeOneThread / (threads * perSearch);
    state.counters["tiles"] = static_cast<double>(changedCells.size());
    state.SetLabel(std::string(kChangeNames[change]) + " " + std::to_string(kResolutions[resolution].width) + "x" +
                   std::to_string(kResolutions[resolution].height) + " threads=" + std::to_string(threads));
}

void Joiner(benchmark::State& state) {
    UseNoScreen();
    const std::size_t resolution = static_cast<std::size_t>(state.range(0));
    const OrluneImage picture = MakePicture(kResolutions[resolution], 1);
    Platform::System::OverrideMaxHWThreads(1);
    CTilesProvider provider(kTile, kTile, kQuality);
    Platform::System::OverrideMaxHWThreads(0);
    const auto tiles = provider.GetChangedTilesInImage(picture);
    CTilesJoiner joiner;
    joiner.Init(picture.GetWidth(), picture.GetHeight(), 0, 0, 32, orlune::Rect{});
    const orlune::bench::PlainJpeg decompressor(tjInitDecompress());
    // The plain decode does what a receiver must: each tile goes to its
    // place in a frame of its own, and one that reaches past the right or
    // bottom edge is decoded aside and its inside part copied.
    const std::size_t frameWidth = picture.GetWidth();
    const std::size_t frameHeight = picture.GetHeight();
    std::vector<std::uint8_t> frame(frameWidth * frameHeight * 4);
    std::vector<std::uint8_t> aside;
    const auto decode = [&](const std::shared_ptr<IOrluneTile>& tile) {
        const std::size_t width = tile->GetWidth();
        const std::size_t height = tile->GetHeight();
        const std::size_t x = width * static_cast<std::size_t>(tile->GetGridCol());
        const std::size_t y = height * static_cast<std::size_t>(tile->GetGridRow());
        const auto stream = tile->GetPixelData();
        std::uint8_t* place = frame.data() + (y * frameWidth + x) * 4;
        if (x + width <= frameWidth && y + height <= frameHeight) {
            return tjDecompress2(decompressor.get(), stream->GetData(), stream->GetLength(), place,
                                 static_cast<int>(width), static_cast<int>(frameWidth * 4), static_cast<int>(height),
                                 TJPF_BGRA, TJFLAG_ACCURATEDCT);
        }
        aside.resize(width * height * 4);
        const int result = tjDecompress2(decompressor.get(), stream->GetData(), stream->GetLength(), aside.data(),
                                         static_cast<int>(width), static_cast<int>(width * 4), static_cast<int>(height),
                                         TJPF_BGRA, TJFLAG_ACCURATEDCT);
        const std::size_t across = std::min(width, frameWidth - x) * 4;
        const std::size_t down = std::min(height, frameHeight - y);
        for (std::size_t line = 0; line < down; ++line) {
            std::memcpy(place + line * frameWidth * 4, aside.data() + line * width * 4, across);
        }
        return result;
    };
    const auto timeFrame = [&](bool joined) {
        const auto start = Clock::now();
        for (const auto& tile : tiles) {
            if (joined) {
                benchmark::DoNotOptimize(joiner.UpdateTile(tile));
            } else {
                benchmark::DoNotOptimize(decode(tile));
            }
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    // Whole frames, the two in turn and the order swapped every round.
    CPairedRounds rounds;
    for (auto _ : state) {
        rounds.Round([&] { return timeFrame(true); }, [&] { return timeFrame(false); });
    }
    const auto medianAndSpread = [](const std::vector<double>& frames) {
        const double middle = CPairedRounds::Median(frames);
        const double fastest = frames.empty() ? 0 : *std::min_element(frames.begin(), frames.end());
        return std::pair{middle, fastest > 0 ? middle / fastest : 0};
    };
    const auto [perFrame, joinedSpread] = medianAndSpread(rounds.ProductTimes());
    const auto [rawFrame, rawSpread] = medianAndSpread(rounds.BaselineTimes());
    const double ratio = rounds.Ratio();
    state.counters["frame_ms"] = perFrame * 1e3;
    state.counters["raw_decode_ms"] = rawFrame * 1e3;
    state.counters["ratio_to_bound"] = ratio;  // goal >= 0.8
    state.counters["spread"] = joinedSpread;
    state.counters["raw_spread"] = rawSpread;
    state.counters["frames"] = static_cast<double>(rounds.Count());
    state.counters["load_1min"] = orlune::bench::LoadAverage();
    const std::string size =
        std::to_string(kResolutions[resolution].width) + "x" + std::to_string(kResolutions[resolution].height);
    const auto spreadText = [](double spread) { return "median over fastest " + CBenchSummary::Decimal(spread); };
    CBenchSummary::Get().RecordRatio(
        "joiner_" + size,
        "joining a " + size + " frame of tiles, median of " + std::to_string(rounds.Count()) +
            " frames: " + CBenchSummary::Value(perFrame * 1e3, "ms") + " (" + spreadText(joinedSpread) + ")",
        "its tiles decoded alone into their places in a frame (edge tiles decoded aside and copied), frames in turn "
        "with the joiner's, order swapped each round, median of the rounds' ratios; median frame: " +
            CBenchSummary::Value(rawFrame * 1e3, "ms") + " (" + spreadText(rawSpread) + ")",
        ratio, CBenchSummary::Aim::eAtLeast, 0.8);
    state.SetLabel(std::to_string(kResolutions[resolution].width) + "x" +
                   std::to_string(kResolutions[resolution].height));
}

void SearchArguments(benchmark::internal::Benchmark* bench) {
    const unsigned all = Platform::System::GetMaxHWThreads();
    std::vector<long> threads = {1, 2};
    if (all > 2) {
        threads.push_back(all);
    }
    for (long resolution = 0; resolution < 2; ++resolution) {
        for (long change = eNone; change <= eFull; ++change) {
            for (long t : threads) {
                bench->Args({resolution, change, t});
            }
        }
    }
}

}  // namespace

BENCHMARK(TileSearch)->Apply(SearchArguments)->UseRealTime()->Unit(benchmark::kMillisecond);
// Nine rounds, an odd number, so that the median is one of them; a 4K round
// is longer than the time Google Benchmark would give the row.
BENCHMARK(Joiner)->Arg(0)->Arg(1)->Iterations(9)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("hardware_threads", std::to_string(Platform::System::GetMaxHWThreads()));
    using Aim = CBenchSummary::Aim;
    auto& summary = CBenchSummary::Get();
    const std::string all = std::to_string(Platform::System::GetMaxHWThreads());
    for (int resolution = 0; resolution < 2; ++resolution) {
        const std::string size =
            std::to_string(kResolutions[resolution].width) + "x" + std::to_string(kResolutions[resolution].height);
        const std::string index = std::to_string(resolution);
        summary.RecordCounters("search_none_" + size,
                               {"tile search of an unchanged " + size + " frame on " + all + " threads",
                                "TileSearch/" + index + "/" + std::to_string(eNone) + "/" + all, "search_ms",
                                "one memcmp of the frame", "memcmp_ms", "ratio_to_bound", "ms", Aim::eAtMost, 2});
        summary.RecordCounters(
            "search_full_" + size,
            {"tile search and encode of a fully changed " + size + " frame on " + all + " threads",
             "TileSearch/" + index + "/" + std::to_string(eFull) + "/" + all, "search_ms",
             "its tiles encoded by as many plain threads", "bound_ms", "ratio_to_bound", "ms", Aim::eAtLeast, 0.8});
        summary.RecordMissing("joiner_" + size, "joining a " + size + " frame of tiles", Aim::eAtLeast, 0.8, "not run");
    }
    CBenchSummary::RunSpecified();
    benchmark::Shutdown();
    summary.SetTitle("the tile search and the joiner; at the end, " +
                     orlune::bench::LoadText(orlune::bench::LoadAverage()) + " on " + all + " processors");
    summary.Print("bench_tiles");
    return 0;
}
