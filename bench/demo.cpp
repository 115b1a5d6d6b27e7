// The demo sender streaming a 1920 x 1080 screen-like picture over loopback
// to 1, 10 and 30 receivers, with every tile changing from one tick to the
// next ("full") or one tile in twenty (5 %). The receivers are plain
// blocking sockets that only cut the stream into messages and count, so the
// figures are the sender's and the network's, not a decoder's.
//
// Reported per run, over a window of steady streaming at the 10 fps tick:
// - fps_min, fps_mean: frame ends per second reached per receiver, counted
//   between the receiver's first and last frame end of the window against
//   the ticks between them (goal: 10 for 5 % to 30 receivers and for full
//   change to 10 receivers);
// - bytes_per_frame: what one receiver gets per frame;
// - sender_ms_per_tick: the process's CPU time less the receivers' threads,
//   per tick (grab, compare, encode, serialise, socket writes);
// - plain_ms_per_tick: the CPU a plain loopback writer spends moving the
//   same bytes to the same number of plain readers, measured in the same run
//   right after; sender_minus_plain_ms is the difference, which holds the
//   tick's own work and must not grow with the receivers (each message is
//   serialised once, whatever their number);
// - loopback_share: the demo's bytes per second over what the plain writer
//   moves per second when it runs flat out.
// H (the hardware threads the tile search uses) is printed as a counter.
//
// Then the teacher's CPU per 1280 x 720 frame with every tile changing, to
// one receiver, against the CPU one thread spends encoding the same tiles
// with TurboJPEG at the same pace, in the same window: a thread of its own
// encodes the sender's two pictures in turn, one a tick, so that its caches
// and address translations have gone cold between frames as the sender's
// have ("ratio_to_encode", aim: at most 1.5). The same encoding done five
// times back to back, the fastest kept ("encode_back_to_back_ms"), judges
// the sender too, with the same aim: a frame costs less there than a sender
// at ten frames a second meets, so it is the stricter of the two. Both
// encodings are plain code of this benchmark (bench/PlainBaselines.h). A
// summary of the aims closes the output.

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "BenchSummary.h"
#include "BenchSupport.h"
#include "ICursorBackend.h"
#include "IDisplayBackend.h"
#include "OrluneDemoSenderEngine.h"
#include "OrluneMemStorage.h"
#include "OrluneMessageConnectRequest.h"
#include "PlainBaselines.h"
#include "PlatformBackends.h"
#include "SystemCommon.h"

namespace {

using tcp = boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;

struct Size {
    std::uint32_t width;
    std::uint32_t height;
};
constexpr Size kScreen{1920, 1080};
constexpr Size kSmallScreen{1280, 720};
constexpr std::uint32_t kTile = 64;
constexpr std::uint32_t kDemoId = 4242;
constexpr double kTickRate = 10.0;
constexpr auto kWarmUp = std::chrono::milliseconds(1500);
constexpr auto kWindow = std::chrono::seconds(4);

double CpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Screen-like content: smooth ramps with sharp blocks, opaque.
std::vector<std::uint8_t> MakePicture(Size size, std::uint32_t seed) {
    std::vector<std::uint8_t> pixels(std::size_t{size.width} * size.height * 4);
    for (std::uint32_t y = 0; y < size.height; ++y) {
        for (std::uint32_t x = 0; x < size.width; ++x) {
            std::uint8_t* p = pixels.data() + (std::size_t{y} * size.width + x) * 4;
            const bool block = ((x / 37 + y / 23 + seed) % 5) == 0;
            p[0] = static_cast<std::uint8_t>(block ? 200 : (x + seed) & 0xFF);
            p[1] = static_cast<std::uint8_t>(block ? 30 : (y * 2) & 0xFF);
            p[2] = static_cast<std::uint8_t>(block ? 90 : ((x ^ y) + seed) & 0xFF);
            p[3] = 0xFF;
        }
    }
    return pixels;
}

// A copy of pixels with one pixel changed in every tile, or in one tile of
// every twenty.
std::vector<std::uint8_t> Changed(Size size, const std::vector<std::uint8_t>& pixels, bool full) {
    std::vector<std::uint8_t> copy = pixels;
    const std::uint32_t columns = (size.width + kTile - 1) / kTile;
    const std::uint32_t rows = (size.height + kTile - 1) / kTile;
    for (std::uint32_t index = 0; index < columns * rows; ++index) {
        if (!full && index % 20 != 0) {
            continue;
        }
        const std::uint32_t x = (index % columns) * kTile + 5;
        const std::uint32_t y = (index / columns) * kTile + 5;
        copy[(std::size_t{y} * size.width + x) * 4] ^= 0x80;
    }
    return copy;
}

// One display that shows the other of its two pictures at every capture, so
// every tick finds the chosen share of tiles changed.
class CAlternatingScreen : public Platform::IDisplayBackend, public Platform::ICursorBackend {
public:
    CAlternatingScreen(Size size, bool full)
        : m_size(size), m_first(MakePicture(size, 1)), m_second(Changed(size, m_first, full)) {}

    const std::vector<std::uint8_t>& First() const { return m_first; }
    const std::vector<std::uint8_t>& Second() const { return m_second; }

    bool ListDisplays(std::vector<Platform::MonitorInfo>& displays) override {
        displays = {Platform::MonitorInfo{1, 0, 0, m_size.width, m_size.height, true}};
        return true;
    }
    bool CaptureDisplay(Platform::DisplayId id,
                        const std::function<bool(const Platform::NativeFrame&)>& consume) override {
        if (id != 1) {
            return false;
        }
        const auto& pixels = (m_nCaptures++ % 2 == 0) ? m_first : m_second;
        return consume(
            Platform::NativeFrame{pixels.data(), m_size.width, m_size.height, std::size_t{m_size.width} * 4});
    }
    bool GetPointer(std::int32_t& x, std::int32_t& y) override {
        x = 700;
        y = 400;
        return true;
    }
    bool ShowPointer(bool /*show*/) override { return true; }

private:
    const Size m_size;
    const std::vector<std::uint8_t> m_first;
    const std::vector<std::uint8_t> m_second;
    std::atomic<std::uint64_t> m_nCaptures{0};
};

// A receiver: connects, asks for the demo, then reads and cuts the stream
// into messages, counting bytes and frame ends. Its thread's CPU time is
// published for the subtraction.
class CCountingReceiver {
public:
    CCountingReceiver(std::uint16_t port, std::uint16_t mcsId) : m_socket(m_io) {
        m_socket.connect({boost::asio::ip::address_v4::loopback(), port});
        COrluneMessageConnectRequest request;
        request.m_nSourceId = mcsId;
        request.m_nTargetId = kDemoId;
        COrluneMemStorage storage;
        request.Save(storage);
        std::uint32_t size = 0;
        storage.GetWrittenBytesCount(size);
        boost::asio::write(m_socket, boost::asio::buffer(storage.GetAsMemoryBuffer(), size));
        m_thread = std::thread([this] { Run(); });
    }
    ~CCountingReceiver() {
        boost::system::error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_both, ignored);
        m_thread.join();
    }

    std::uint64_t Frames() const { return Mark().frames; }

    // The frame ends counted so far and when the last of them came: two of
    // these measure a rate between two frame ends, which a window cut at any
    // moment between ticks cannot (it holds one frame more or less).
    struct FrameMark {
        std::uint64_t frames = 0;
        Clock::time_point at{};
    };
    FrameMark Mark() const {
        const std::lock_guard<std::mutex> lock(m_markMutex);
        return m_mark;
    }
    std::uint64_t Bytes() const { return m_nBytes.load(); }
    double Cpu() const { return m_cpu.load(); }

private:
    void Run() {
        std::vector<std::uint8_t> buffer(256 * 1024);
        std::uint8_t header[11];
        std::size_t headerBytes = 0;
        std::uint64_t bodyLeft = 0;
        for (;;) {
            boost::system::error_code error;
            const std::size_t got = m_socket.read_some(boost::asio::buffer(buffer), error);
            if (error) {
                break;
            }
            m_nBytes.fetch_add(got);
            std::size_t at = 0;
            while (at < got) {
                if (bodyLeft > 0) {
                    const std::size_t skip = std::min<std::uint64_t>(bodyLeft, got - at);
                    bodyLeft -= skip;
                    at += skip;
                    continue;
                }
                const std::size_t take = std::min(sizeof(header) - headerBytes, got - at);
                std::memcpy(header + headerBytes, buffer.data() + at, take);
                headerBytes += take;
                at += take;
                if (headerBytes == sizeof(header)) {
                    std::uint32_t size = 0;
                    std::uint16_t type = 0;
                    std::memcpy(&size, header + 4, 4);
                    std::memcpy(&type, header + 8, 2);
                    bodyLeft = size > sizeof(header) ? size - sizeof(header) : 0;
                    headerBytes = 0;
                    if (type == orlune::eDemoFrameEnd) {
                        const std::lock_guard<std::mutex> lock(m_markMutex);
                        m_mark = FrameMark{m_mark.frames + 1, Clock::now()};
                    }
                }
            }
            m_cpu.store(CpuSeconds(CLOCK_THREAD_CPUTIME_ID));
        }
        m_cpu.store(CpuSeconds(CLOCK_THREAD_CPUTIME_ID));
    }

    boost::asio::io_context m_io;
    tcp::socket m_socket;
    std::thread m_thread;
    std::atomic<std::uint64_t> m_nBytes{0};
    std::atomic<double> m_cpu{0};
    mutable std::mutex m_markMutex;
    FrameMark m_mark;
};

struct PlainResult {
    double writerCpu = 0;
    double seconds = 0;
};

// The baseline: one thread writes bytesEach bytes in 64 KiB writes to each of
// n plain loopback connections whose readers discard them.
PlainResult PlainLoopback(int n, std::uint64_t bytesEach) {
    boost::asio::io_context io;
    tcp::acceptor acceptor(io, {boost::asio::ip::address_v4::loopback(), 0});
    std::vector<tcp::socket> writers;
    std::vector<std::thread> readers;
    for (int i = 0; i < n; ++i) {
        readers.emplace_back([port = acceptor.local_endpoint().port()] {
            boost::asio::io_context readerIo;
            tcp::socket socket(readerIo);
            socket.connect({boost::asio::ip::address_v4::loopback(), port});
            std::vector<std::uint8_t> buffer(256 * 1024);
            boost::system::error_code error;
            while (!error) {
                socket.read_some(boost::asio::buffer(buffer), error);
            }
        });
        writers.push_back(acceptor.accept());
    }
    std::vector<std::uint8_t> chunk(64 * 1024, 0x5A);
    PlainResult result;
    const double cpuBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto begin = Clock::now();
    std::uint64_t sent = 0;
    while (sent < bytesEach) {
        const std::size_t size = std::min<std::uint64_t>(chunk.size(), bytesEach - sent);
        for (auto& writer : writers) {
            boost::asio::write(writer, boost::asio::buffer(chunk.data(), size));
        }
        sent += size;
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    result.writerCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
    for (auto& writer : writers) {
        writer.close();
    }
    for (auto& reader : readers) {
        reader.join();
    }
    return result;
}

// A sender listening on a free loopback port; empty when none would start.
std::shared_ptr<COrluneDemoSenderEngine> StartSender() {
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto candidate = std::make_shared<COrluneDemoSenderEngine>(1001, FreePort(), kDemoId, nullptr);
        if (candidate->Start()) {
            while (candidate->GetConnectionState() == orlune::eConnecting) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        if (candidate->GetConnectionState() == orlune::eConnected) {
            return candidate;
        }
        candidate->Stop();
    }
    return nullptr;
}

// The teacher's figures at 1280 x 720 for the closing summary; -1 until
// measured.
double g_dSenderMsPerFrame = -1;
double g_dEncodeMsPerFrame = -1;
double g_dBackToBackMs = -1;
// The load when those were measured.
double g_dCpuLoad = -1;

void DemoStream(benchmark::State& state) {
    const bool full = state.range(0) != 0;
    const int receiversCount = static_cast<int>(state.range(1));
    const auto screen = std::make_shared<CAlternatingScreen>(kScreen, full);
    Platform::InstallBackends(screen, screen);

    for (auto _ : state) {
        const std::shared_ptr<COrluneDemoSenderEngine> sender = StartSender();
        if (!sender) {
            state.SkipWithError("the sender did not start");
            return;
        }
        std::vector<std::unique_ptr<CCountingReceiver>> receivers;
        for (int i = 0; i < receiversCount; ++i) {
            receivers.push_back(std::make_unique<CCountingReceiver>(sender->GetPort(), 1100 + i));
        }
        std::this_thread::sleep_for(kWarmUp);

        using FrameMark = CCountingReceiver::FrameMark;
        auto sample = [&](std::vector<FrameMark>& frames, std::uint64_t& bytes, double& receiversCpu) {
            frames.clear();
            bytes = 0;
            receiversCpu = 0;
            for (const auto& receiver : receivers) {
                frames.push_back(receiver->Mark());
                bytes += receiver->Bytes();
                receiversCpu += receiver->Cpu();
            }
        };
        std::vector<FrameMark> framesBefore;
        std::vector<FrameMark> framesAfter;
        std::uint64_t bytesBefore = 0;
        std::uint64_t bytesAfter = 0;
        double receiversCpuBefore = 0;
        double receiversCpuAfter = 0;
        sample(framesBefore, bytesBefore, receiversCpuBefore);
        const double processCpuBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto begin = Clock::now();
        std::this_thread::sleep_for(kWindow);
        sample(framesAfter, bytesAfter, receiversCpuAfter);
        const double processCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpuBefore;
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        sender->Stop();
        receivers.clear();

        double fpsMin = 1e9;
        double fpsSum = 0;
        std::uint64_t frames = 0;
        for (std::size_t i = 0; i < framesAfter.size(); ++i) {
            // Frames between two frame ends against the ticks between them:
            // a receiver that got every tick's frame reaches the tick rate
            // exactly, whatever the timer's jitter at the two ends.
            const std::uint64_t got = framesAfter[i].frames - framesBefore[i].frames;
            const double between = std::chrono::duration<double>(framesAfter[i].at - framesBefore[i].at).count();
            const double ticksBetween = std::round(between * kTickRate);
            const double fps = ticksBetween > 0 ? static_cast<double>(got) / ticksBetween * kTickRate : 0;
            fpsMin = std::min(fpsMin, fps);
            fpsSum += fps;
            frames += got;
        }
        const std::uint64_t bytes = bytesAfter - bytesBefore;
        const double ticks = kTickRate * seconds;
        const double senderCpu = processCpu - (receiversCpuAfter - receiversCpuBefore);
        const PlainResult plain = PlainLoopback(receiversCount, bytes / static_cast<std::uint64_t>(receiversCount));

        state.counters["H"] = Platform::System::GetMaxHWThreads();
        state.counters["fps_min"] = fpsMin;
        state.counters["fps_mean"] = fpsSum / receiversCount;
        state.counters["bytes_per_frame"] = frames > 0 ? static_cast<double>(bytes) / static_cast<double>(frames) : 0;
        state.counters["sender_ms_per_tick"] = senderCpu / ticks * 1e3;
        state.counters["plain_ms_per_tick"] = plain.writerCpu / ticks * 1e3;
        state.counters["sender_minus_plain_ms"] = (senderCpu - plain.writerCpu) / ticks * 1e3;
        state.counters["demo_MBps"] = static_cast<double>(bytes) / seconds / 1e6;
        state.counters["plain_MBps"] = plain.seconds > 0 ? static_cast<double>(bytes) / plain.seconds / 1e6 : 0;
        state.counters["loopback_share"] =
            plain.seconds > 0 ? (static_cast<double>(bytes) / seconds) / (static_cast<double>(bytes) / plain.seconds)
                              : 0;
        // The frame rate has an aim for a 5 % change to every receiver count
        // and for a full change to up to 10 receivers.
        const bool aimed = !full || receiversCount <= 10;
        const std::string variant =
            std::string(full ? "full change" : "5 % change") + ", " + std::to_string(receiversCount) + " receivers";
        CBenchSummary::Get().RecordValue(
            std::string("fps_min_") + (full ? "full_" : "5pct_") + std::to_string(receiversCount),
            "slowest receiver's frames per second, " + variant + ": " + CBenchSummary::Decimal(fpsMin),
            "the tick rate: " + CBenchSummary::Decimal(kTickRate), fpsMin / kTickRate, fpsMin, "frames/s",
            aimed ? CBenchSummary::Aim::eAtLeast : CBenchSummary::Aim::eNone, 10.0);
    }
    Platform::InstallBackends(nullptr, nullptr);
}

// CPU one thread spends encoding every tile of pixels, as the sender cuts
// them (64 x 64, zero beyond the picture), in seconds, by plain code.
double EncodeTilesCpu(Size size, const std::vector<std::uint8_t>& pixels) {
    orlune::bench::CPlainTileEncoder encoder(kTile, COrluneDemoSenderEngine::kJpegQuality);
    const double before = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    benchmark::DoNotOptimize(encoder.EncodeEvery(pixels.data(), size.width, size.height, 0, 1));
    return CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
}

// Encodes the tiles of the two pictures in turn on a thread of its own,
// one picture a tick, and publishes the CPU that encoding took, the frames
// it encoded and its thread's whole CPU (waits included) for the
// subtraction.
class CPacedEncoder {
public:
    CPacedEncoder(Size size, const CAlternatingScreen& screen)
        : m_size(size), m_screen(screen), m_thread([this] { Run(); }) {}
    ~CPacedEncoder() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_bStop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    struct Mark {
        std::uint64_t frames = 0;
        double encodeCpu = 0;
        double threadCpu = 0;
    };
    Mark Get() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_mark;
    }

private:
    void Run() {
        const auto tick = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / kTickRate));
        auto next = Clock::now();
        for (std::uint64_t frame = 0;; ++frame) {
            const double encode = EncodeTilesCpu(m_size, frame % 2 == 0 ? m_screen.First() : m_screen.Second());
            std::unique_lock<std::mutex> lock(m_mutex);
            m_mark.frames += 1;
            m_mark.encodeCpu += encode;
            m_mark.threadCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            next += tick;
            if (m_wake.wait_until(lock, next, [this] { return m_bStop; })) {
                return;
            }
        }
    }

    const Size m_size;
    const CAlternatingScreen& m_screen;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bStop = false;
    Mark m_mark;
    std::thread m_thread;
};

void DemoCpuPerFrame(benchmark::State& state) {
    const auto screen = std::make_shared<CAlternatingScreen>(kSmallScreen, true);
    Platform::InstallBackends(screen, screen);
    for (auto _ : state) {
        const std::shared_ptr<COrluneDemoSenderEngine> sender = StartSender();
        if (!sender) {
            state.SkipWithError("the sender did not start");
            return;
        }
        auto receiver = std::make_unique<CCountingReceiver>(sender->GetPort(), 1100);
        auto encoder = std::make_unique<CPacedEncoder>(kSmallScreen, *screen);
        std::this_thread::sleep_for(kWarmUp);
        const std::uint64_t framesBefore = receiver->Frames();
        const double receiverCpuBefore = receiver->Cpu();
        const CPacedEncoder::Mark encodedBefore = encoder->Get();
        const double processCpuBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        std::this_thread::sleep_for(kWindow);
        const std::uint64_t frames = receiver->Frames() - framesBefore;
        const double receiverCpu = receiver->Cpu() - receiverCpuBefore;
        const CPacedEncoder::Mark encodedAfter = encoder->Get();
        const double processCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpuBefore;
        sender->Stop();
        receiver.reset();
        encoder.reset();
        const std::uint64_t encodedFrames = encodedAfter.frames - encodedBefore.frames;
        const double encode =
            encodedFrames > 0 ? (encodedAfter.encodeCpu - encodedBefore.encodeCpu) / static_cast<double>(encodedFrames)
                              : 0;
        const double encoderCpu = encodedAfter.threadCpu - encodedBefore.threadCpu;
        double backToBack = 1e9;
        for (int round = 0; round < 5; ++round) {
            backToBack = std::min(backToBack, EncodeTilesCpu(kSmallScreen, screen->Second()));
        }
        const double perFrame = frames > 0 ? (processCpu - receiverCpu - encoderCpu) / static_cast<double>(frames) : 0;
        state.counters["frames"] = static_cast<double>(frames);
        state.counters["sender_ms_per_frame"] = perFrame * 1e3;
        state.counters["encode_ms_per_frame"] = encode * 1e3;
        state.counters["encode_back_to_back_ms"] = backToBack * 1e3;
        state.counters["ratio_to_encode"] = encode > 0 ? perFrame / encode : 0;  // aim <= 1.5
        state.SetLabel("1280x720 full change, 1 receiver");
        g_dSenderMsPerFrame = perFrame * 1e3;
        g_dEncodeMsPerFrame = encode * 1e3;
        g_dBackToBackMs = backToBack * 1e3;
        g_dCpuLoad = CBenchSummary::LoadAverage();
    }
    Platform::InstallBackends(nullptr, nullptr);
}

void RecordSummary() {
    if (g_dSenderMsPerFrame < 0 || g_dEncodeMsPerFrame <= 0) {
        return;
    }
    // Both encodings judge the sender: the paced one meets what the sender
    // meets, the back-to-back one is the stricter and the steadier.
    const std::string sender = "teacher CPU per frame: " + CBenchSummary::Value(g_dSenderMsPerFrame, "ms");
    CBenchSummary::Get().RecordRatio(
        "cpu_per_frame", sender,
        "one plain thread encoding its tiles at the same pace: " + CBenchSummary::Value(g_dEncodeMsPerFrame, "ms"),
        g_dSenderMsPerFrame / g_dEncodeMsPerFrame, CBenchSummary::Aim::eAtMost, 1.5, g_dCpuLoad);
    if (g_dBackToBackMs > 0) {
        CBenchSummary::Get().RecordRatio(
            "cpu_per_frame_back_to_back", sender,
            "the same encoding back to back, fastest of five: " + CBenchSummary::Value(g_dBackToBackMs, "ms"),
            g_dSenderMsPerFrame / g_dBackToBackMs, CBenchSummary::Aim::eAtMost, 1.5, g_dCpuLoad);
    }
}

}  // namespace

BENCHMARK(DemoStream)
    ->ArgNames({"full", "receivers"})
    ->ArgsProduct({{0, 1}, {1, 10, 30}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(DemoCpuPerFrame)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CBenchSummary::RunSpecified();
    benchmark::Shutdown();
    RecordSummary();
    CBenchSummary::Get().SetTitle(std::to_string(kSmallScreen.width) + "x" + std::to_string(kSmallScreen.height) +
                                  " demo sender, every tile changing, one receiver");
    CBenchSummary::Get().Print("bench_demo");
    return 0;
}
