// The teacher's thumbnail receiver serving a classroom of fake students on
// loopback: each student holds one connection and sends a 300x170 JPEG
// (quality 70) thumbnail; one iteration is a burst of one picture from every
// student at once, which is what a frame request causes. The receiver's CPU
// (process CPU minus the sending thread's) is set against a baseline measured
// in the same run: the same bytes read from the same number of connections by
// plain blocking reads. From the CPU per picture follows the share of one
// core at the steady rate (every student once per 3 s); the goal is below 5%.

#include <benchmark/benchmark.h>

#include <time.h>

#include <turbojpeg.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "BenchSummary.h"
#include "BenchSupport.h"
#include "IOrluneGlobalEvents.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneMemStorage.h"
#include "OrluneMessageFrameSend.h"
#include "OrluneThumbnailReceiverEngine.h"
#include "OrluneTransportEngine.h"

namespace {

using tcp = boost::asio::ip::tcp;

constexpr int kStudents = 100;
constexpr double kSteadyPicturesPerSecond = kStudents / 3.0;

// CPU per picture of the plain reads, measured first in the same run.
double g_baselineCpuPerPicture = 0;

double CpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A screen-like 300x170 picture (flat areas, edges, some text-like noise)
// as JPEG at quality 70, 4:4:4.
std::vector<std::uint8_t> ThumbnailJpeg() {
    constexpr int kWidth = 300;
    constexpr int kHeight = 170;
    std::vector<std::uint8_t> pixels(kWidth * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &pixels[(y * kWidth + x) * 4];
            const bool window = x > 30 && x < 220 && y > 20 && y < 140;
            const bool text = window && (y % 12 < 7) && ((x * 7 + y * 3) % 11 < 5);
            p[0] = text ? 20 : window ? 240 : static_cast<std::uint8_t>(90 + y / 2);
            p[1] = text ? 20 : window ? 240 : static_cast<std::uint8_t>(60 + x / 4);
            p[2] = text ? 20 : window ? 240 : 40;
            p[3] = 255;
        }
    }
    tjhandle compressor = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(compressor, pixels.data(), kWidth, 0, kHeight, TJPF_BGRA, &jpeg, &size, TJSAMP_444, 70, TJFLAG_FASTDCT);
    std::vector<std::uint8_t> bytes(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(compressor);
    return bytes;
}

std::vector<std::uint8_t> ThumbnailMessage(std::uint16_t mcsId, const std::vector<std::uint8_t>& jpeg) {
    COrluneMessageFrameSend message;
    message.m_nMCSId = mcsId;
    auto buffer = std::make_shared<COrluneMemoryBuffer>(static_cast<std::uint32_t>(jpeg.size()));
    buffer->WriteBytes(jpeg.data(), static_cast<std::uint32_t>(jpeg.size()));
    message.SetImageBuffer(buffer);
    COrluneMemStorage storage;
    message.Save(storage);
    std::uint32_t written = 0;
    storage.GetWrittenBytesCount(written);
    const std::uint8_t* data = storage.GetAsMemoryBuffer();
    return std::vector<std::uint8_t>(data, data + written);
}

// Counts the pictures the engine hands on.
class CCountingSink : public IOrluneGlobalEvents {
public:
    bool OnGlobalEventReceived(const std::shared_ptr<COrluneMessageBase>& message) override {
        if (message->GetMsgType() == orlune::eFrameSend) {
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_nPictures;
            m_changed.notify_all();
        }
        return true;
    }
    // False when they did not all come within a minute.
    bool WaitFor(std::uint64_t pictures) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_nPictures >= pictures; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::uint64_t m_nPictures = 0;
};

// 100 student connections to port, opened from this thread, each from an
// address of its own on loopback (127.0.1.1, 127.0.1.2, ...) as students'
// computers are: the receiver holds only a few connections of one address
// that have not sent their first picture yet.
std::vector<tcp::socket> ConnectStudents(boost::asio::io_context& io, std::uint16_t port) {
    std::vector<tcp::socket> students;
    for (int i = 0; i < kStudents; ++i) {
        students.emplace_back(io, tcp::v4());
        const auto from = boost::asio::ip::address_v4((127u << 24) | (1u << 8) | static_cast<unsigned>(i + 1));
        students.back().bind({from, 0});
        students.back().connect({boost::asio::ip::address_v4::loopback(), port});
        students.back().set_option(tcp::no_delay(true));
    }
    return students;
}

double ReportCpu(benchmark::State& state, double receiverCpu, double pictureBytes) {
    const double pictures = static_cast<double>(state.iterations()) * kStudents;
    if (pictures == 0) {
        return 0;
    }
    state.counters["cpu_us_per_picture"] = receiverCpu / pictures * 1e6;
    state.counters["core_pct_steady_rate"] = receiverCpu / pictures * kSteadyPicturesPerSecond * 100.0;
    state.counters["picture_bytes"] = pictureBytes;
    return receiverCpu / pictures;
}

// One burst: every student sends one thumbnail; the engine hands all of them on.
void ThumbnailReceiverBurst(benchmark::State& state) {
    const auto jpeg = ThumbnailJpeg();
    auto sink = std::make_shared<CCountingSink>();
    std::shared_ptr<COrluneThumbnailReceiverEngine> engine;
    for (int attempt = 0; attempt < 5 && !engine; ++attempt) {
        auto candidate = std::make_shared<COrluneThumbnailReceiverEngine>(1001, FreePort(), std::uint8_t{3});
        candidate->Advise(sink);
        candidate->Start();
        while (candidate->GetConnectionState() == orlune::eConnecting) {
            std::this_thread::yield();
        }
        if (candidate->GetConnectionState() == orlune::eConnected) {
            engine = candidate;
        }
    }
    if (!engine) {
        state.SkipWithError("the receiver did not start");
        return;
    }
    boost::asio::io_context io;
    auto students = ConnectStudents(io, engine->GetPort());
    std::vector<std::vector<std::uint8_t>> messages;
    for (int i = 0; i < kStudents; ++i) {
        messages.push_back(ThumbnailMessage(static_cast<std::uint16_t>(2000 + i), jpeg));
    }
    std::uint64_t sent = 0;
    double receiverCpu = 0;
    for (auto _ : state) {
        const double processBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double threadBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (int i = 0; i < kStudents; ++i) {
            boost::asio::write(students[i], boost::asio::buffer(messages[i]));
        }
        sent += kStudents;
        if (!sink->WaitFor(sent)) {
            state.SkipWithError("the receiver did not hand every picture on within a minute");
            break;
        }
        receiverCpu += (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore) -
                       (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadBefore);
    }
    const double perPicture = ReportCpu(state, receiverCpu, static_cast<double>(messages[0].size()));
    if (g_baselineCpuPerPicture > 0) {
        state.counters["ratio_to_plain_read"] = perPicture / g_baselineCpuPerPicture;
    }
    students.clear();
    engine->Stop();
}

// The baseline: the same burst read by one thread with plain blocking reads
// (header, then the rest), no framing layer, no queue, no message objects.
void PlainReadBurst(benchmark::State& state) {
    const auto jpeg = ThumbnailJpeg();
    const auto message = ThumbnailMessage(2000, jpeg);
    boost::asio::io_context io;
    tcp::acceptor acceptor(io, {boost::asio::ip::address_v4::loopback(), 0});
    std::vector<tcp::socket> accepted;
    std::thread acceptThread([&] {
        for (int i = 0; i < kStudents; ++i) {
            accepted.push_back(acceptor.accept());
        }
    });
    auto students = ConnectStudents(io, acceptor.local_endpoint().port());
    acceptThread.join();

    std::mutex lock;
    std::condition_variable changed;
    std::uint64_t wanted = 0;
    std::uint64_t done = 0;
    std::atomic<bool> stop{false};
    double readerCpu = 0;
    std::thread reader([&] {
        std::vector<std::uint8_t> buffer(message.size());
        for (;;) {
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [&] { return stop || wanted > done; });
                if (stop) {
                    return;
                }
            }
            const double before = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            for (auto& socket : accepted) {
                boost::asio::read(socket, boost::asio::buffer(buffer.data(), 11));
                boost::asio::read(socket, boost::asio::buffer(buffer.data() + 11, buffer.size() - 11));
            }
            std::lock_guard<std::mutex> guard(lock);
            readerCpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
            ++done;
            changed.notify_all();
        }
    });
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> guard(lock);
            ++wanted;
            changed.notify_all();
        }
        for (auto& student : students) {
            boost::asio::write(student, boost::asio::buffer(message));
        }
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return done == wanted; });
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        stop = true;
        changed.notify_all();
    }
    reader.join();
    g_baselineCpuPerPicture = ReportCpu(state, readerCpu, static_cast<double>(message.size()));
}

}  // namespace

BENCHMARK(PlainReadBurst)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ThumbnailReceiverBurst)->UseRealTime()->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) {
    using Aim = CBenchSummary::Aim;
    auto& summary = CBenchSummary::Get();
    summary.RecordCounters(
        "receiver_cpu", {"teacher CPU per thumbnail received, as a share of one core at the steady rate",
                         "ThumbnailReceiverBurst", "core_pct_steady_rate", "plain blocking reads of the same bytes", "",
                         "ratio_to_plain_read", "%", Aim::eAtMost, 5, true});
    return CBenchSummary::RunAndPrint(argc, argv, "bench_thumbnails", "the teacher's thumbnail receiver");
}
